#include "mcp_tools.hpp"

#include <cctype>
#include <chrono>
#include <fstream>

namespace vorlane::double_engine {

using json = nlohmann::json;

namespace {

json sql_schema() {
    return {{"type", "object"},
            {"properties", {{"sql", {{"type", "string"}, {"description", "One SQL statement."}}}}},
            {"required", {"sql"}}};
}

bool needs_approval(const std::string& mode, const std::string& query_class) {
    if (mode == "safe") {
        return query_class != "select";
    }
    if (mode == "delete_safe") {
        return query_class == "delete" || query_class == "ddl" || query_class == "other";
    }
    return false;
}

json text_result(const std::string& text, bool is_error) {
    json result = {{"content", {{{"type", "text"}, {"text", text}}}}};
    if (is_error) {
        result["isError"] = true;
    }
    return result;
}

json rows_result(const SqlOutcome& outcome) {
    if (outcome.error) {
        return text_result("ERROR: " + *outcome.error, true);
    }
    if (outcome.columns.empty()) {
        return text_result(outcome.tag, false);
    }
    json rows = json::array();
    for (const auto& row : outcome.rows) {
        json object = json::object();
        for (std::size_t c = 0; c < outcome.columns.size() && c < row.size(); ++c) {
            object[outcome.columns[c]] = row[c] ? json(*row[c]) : json();
        }
        rows.push_back(std::move(object));
    }
    json result = text_result(rows.dump(), false);
    result["structuredContent"] = {{"rows", std::move(rows)}};
    return result;
}

bool is_resource_name(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') {
            return false;
        }
    }
    return true;
}

std::string argument(const json& arguments, const char* name) {
    const auto value = arguments.find(name);
    if (value == arguments.end() || !value->is_string()) {
        throw RpcFailure{-32602, std::string("The argument ") + name + " is required."};
    }
    return value->get<std::string>();
}

}  // namespace

McpTools::McpTools(const McpConfig& config, const McpScript& script, SqlRunner& sql,
                   McpChannel& channel)
    : config_(config), script_(script), sql_(sql), channel_(channel), audit_(config.audit_dir) {}

json McpTools::list() const {
    return json::array(
        {{{"name", "query"},
          {"title", "Run a query"},
          {"description",
           "Runs one reading statement (SELECT, SHOW, DESCRIBE) and returns its rows."},
          {"inputSchema", sql_schema()},
          {"annotations", {{"readOnlyHint", true}, {"destructiveHint", false}}}},
         {{"name", "execute"},
          {"description",
           "Runs one statement that may change something; the engine asks the operator when the "
           "safety mode requires it."},
          {"inputSchema", sql_schema()},
          {"annotations", {{"destructiveHint", true}}}},
         {{"name", "describe_table"},
          {"description", "Lists the columns of a resource such as aws.ec2.instances."},
          {"inputSchema",
           {{"type", "object"},
            {"properties", {{"resource", {{"type", "string"}}}}},
            {"required", {"resource"}}}}}});
}

std::string McpTools::ask_operator(const std::string& message) {
    auto answer =
        channel_.ask("elicitation/create",
                     {{"mode", "form"},
                      {"message", message},
                      {"requestedSchema", {{"type", "object"}, {"properties", json::object()}}}});
    if (!answer || !answer->contains("result")) {
        return "cancel";
    }
    return (*answer)["result"].value("action", "cancel");
}

std::variant<McpTools::Decision, json> McpTools::decide(const std::string& tool,
                                                        const std::string& sql,
                                                        const std::string& query_class,
                                                        const json& params) {
    if (tool == "query" && query_class != "select") {
        return Decision{"denied",
                        "The query tool only reads. Use execute for statements that change "
                        "something."};
    }
    if (config_.mode == "read_only" && query_class != "select") {
        return Decision{"denied", "The read_only safety mode allows reading statements only."};
    }
    if (!needs_approval(config_.mode, query_class)) {
        return Decision{"allowed", {}};
    }
    const std::string message = "Approve " + tool + " (" + query_class + ")?\nSQL: " + sql;
    std::string action;
    if (script_.approval_as_input_request) {
        const json::json_pointer given("/inputResponses/approval/action");
        if (!params.contains(given)) {
            return json{{"resultType", "input_required"},
                        {"requestState", "approval"},
                        {"inputRequests",
                         {{"approval",
                           {{"method", "elicitation/create"},
                            {"params",
                             {{"mode", "form"},
                              {"message", message},
                              {"requestedSchema",
                               {{"type", "object"}, {"properties", json::object()}}}}}}}}}};
        }
        action = params[given].is_string() ? params[given].get<std::string>() : "cancel";
    } else {
        action = ask_operator(message);
    }
    if (action == "accept") {
        return Decision{"approved", {}};
    }
    if (action == "decline") {
        return Decision{"declined", "The operator declined this statement. It was not run."};
    }
    return Decision{"cancelled", "The approval was cancelled. The statement was not run."};
}

json McpTools::call(const json& request_id, const json& params) {
    const std::string tool = params.value("name", "");
    const json arguments = params.value("arguments", json::object());
    if (tool != "query" && tool != "execute" && tool != "describe_table") {
        throw RpcFailure{-32602, "Unknown tool: " + tool};
    }
    const auto started_ms = epoch_ms();
    const auto started = std::chrono::steady_clock::now();
    AuditRecord record{tool, config_.mode, "allowed", "select", std::nullopt, 0, std::nullopt};
    json result;
    if (tool == "describe_table") {
        const std::string resource = argument(arguments, "resource");
        if (!is_resource_name(resource)) {
            throw RpcFailure{-32602, "The argument resource must name a resource."};
        }
        SqlOutcome columns = sql_.run("SELECT * FROM " + resource + " LIMIT 0");
        SqlOutcome listing;
        listing.columns = {"column"};
        listing.error = columns.error;
        for (const auto& name : columns.columns) {
            listing.rows.push_back({name});
        }
        result = rows_result(listing);
    } else {
        const std::string sql = argument(arguments, "sql");
        record.sql = sql;
        record.query_class = query_class(sql);
        auto decision = decide(tool, sql, record.query_class, params);
        if (auto* input_required = std::get_if<json>(&decision)) {
            return *input_required;
        }
        const auto& decided = std::get<Decision>(decision);
        record.decision = decided.name;
        if (!decided.refusal.empty()) {
            result = text_result(decided.refusal, true);
        } else {
            result = rows_result(sql_.run(sql));
        }
    }
    if (result.value("isError", false)) {
        record.error = result["content"][0]["text"].get<std::string>();
    }
    record.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    audit_.append(record);
    log_call(
        {{"id", request_id}, {"tool", tool}, {"start_ms", started_ms}, {"end_ms", epoch_ms()}});
    return result;
}

void McpTools::note_cancelled(const json& request_id) {
    log_call({{"cancelled", request_id}});
}

void McpTools::log_call(const json& entry) {
    if (script_.call_log.empty()) {
        return;
    }
    std::lock_guard lock(call_log_mutex_);
    std::ofstream(script_.call_log, std::ios::app) << entry.dump() << "\n";
}

}  // namespace vorlane::double_engine
