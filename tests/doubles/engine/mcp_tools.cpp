/*
 * Carries a tools/call from its parameters to its result: call reads the request, decide settles
 * whether it may run, perform runs it, and the outcome is then audited and logged. An approval is
 * either asked over the channel, which blocks the calling thread, or handed back as an
 * input-required result that the client answers in a further call. Calls may overlap, so the
 * elicitation flag is atomic and the call log has its own mutex.
 */
#include "mcp_tools.hpp"

#include <chrono>
#include <fstream>

#include "mcp_results.hpp"

namespace vorlane::double_engine {

using json = nlohmann::json;

namespace {

json approval_question(const std::string& message) {
    return {{"mode", "form"},
            {"message", message},
            {"requestedSchema", {{"type", "object"}, {"properties", json::object()}}}};
}

}  // namespace

// The configuration is copied, but the script, the SQL runner and the channel are held by
// reference and must outlive this object.
McpTools::McpTools(const McpConfig& config, const McpScript& script, SqlRunner& sql,
                   McpChannel& channel, std::string version)
    : config_(config),
      script_(script),
      sql_(sql),
      channel_(channel),
      version_(std::move(version)),
      audit_(config.audit_dir) {}

json McpTools::list() const {
    json all = tool_descriptions();
    for (std::int64_t number = 1; number <= script_.extra_tools; ++number) {
        all.push_back(extra_tool_description(number));
    }
    return all;
}

void McpTools::set_client_can_elicit(bool can) {
    client_can_elicit_ = can;
}

// Sorts the ways an answer can fall short: ended input counts as "cancel", a response without a
// result as "unavailable", and a result without an action as "cancel". None of them lets the
// statement run.
std::string McpTools::ask_operator(const json& question) {
    auto answer = channel_.ask("elicitation/create", question);
    if (!answer) {
        return "cancel";
    }
    if (!answer->contains("result")) {
        return "unavailable";
    }
    return (*answer)["result"].value("action", "cancel");
}

// Maps the operator's word to a decision. Acceptance alone leaves the refusal empty, and a word
// not listed here falls through to cancelled, so an unexpected answer does not run the statement.
McpTools::Decision McpTools::approval(const std::string& action) {
    if (action == "accept") {
        return {decision::kAccepted, {}};
    }
    if (action == "decline") {
        return {decision::kDeclined, "The operator declined this statement. It was not run."};
    }
    if (action == "unavailable") {
        return {decision::kUnavailable,
                "This statement needs the operator's approval, and this client cannot ask for "
                "it. It was not run."};
    }
    return {decision::kCancelled, "The approval was cancelled. The statement was not run."};
}

std::variant<McpTools::Decision, json> McpTools::decide(const ToolRequest& request,
                                                        const json& params) {
    const Verdict verdict = judge(request.tool, request.role, config_.mode, request.query_class);
    if (verdict.gate == Verdict::Gate::Refuse) {
        return Decision{decision::kRefused, verdict.refusal};
    }
    if (verdict.gate == Verdict::Gate::Run) {
        return Decision{decision::kAllow, {}};
    }
    const json question = approval_question("Approve " + request.tool + " (" + request.query_class +
                                            ")?\nSQL: " + request.audited_sql.value_or(""));
    if (script_.approval_as_input_request) {
        // The client's further call carries its answer in the parameters: {"inputResponses":
        // {"approval": {"action": "accept"}}} resolves to "accept". Without that path the question
        // is returned; an action that is not a string counts as "cancel".
        const json::json_pointer given("/inputResponses/approval/action");
        if (!params.contains(given)) {
            return json{{"resultType", "input_required"},
                        {"requestState", "approval"},
                        {"inputRequests",
                         {{"approval", {{"method", "elicitation/create"}, {"params", question}}}}}};
        }
        return approval(params[given].is_string() ? params[given].get<std::string>() : "cancel");
    }
    // Checked before asking, because ask_operator would block on a client that never said it can
    // answer.
    if (!client_can_elicit_) {
        return approval("unavailable");
    }
    return approval(ask_operator(question));
}

// A request without a statement is answered with the server's name, version and safety mode.
// Otherwise the role chooses between checking the statement and running it.
json McpTools::perform(const ToolRequest& request) {
    if (!request.statement) {
        json info = {{"name", "vorlane"}, {"version", version_}, {"safety_mode", config_.mode}};
        json result = text_result(info.dump(), false);
        result["structuredContent"] = std::move(info);
        return result;
    }
    if (request.role == ToolRole::Validate) {
        const auto error = sql_.validate(*request.statement);
        return error ? text_result("ERROR: " + *error, true)
                     : text_result("The statement is valid.", false);
    }
    return rows_result(sql_.run(*request.statement), request.row_limit);
}

json McpTools::call(const json& request_id, const json& params) {
    // Read before anything is timed or recorded, so a request that throws here leaves neither an
    // audit entry nor a call log entry.
    const ToolRequest request = read_tool_request(params);
    const auto started_ms = epoch_ms();
    // The steady clock measures the audited duration, unaffected by changes to the system time,
    // and epoch_ms gives the call log its timestamps. Both start before decide, so time spent
    // waiting for the operator is included.
    const auto started = std::chrono::steady_clock::now();
    auto decided = decide(request, params);
    if (auto* input_required = std::get_if<json>(&decided)) {
        // An unanswered approval is returned without an audit or log entry; the call that brings
        // the answer is recorded.
        return *input_required;
    }
    const auto& decision = std::get<Decision>(decided);
    // An empty refusal is what marks a decision as allowed to run, so each decision that blocks a
    // statement must carry a text.
    const json result =
        decision.refusal.empty() ? perform(request) : text_result(decision.refusal, true);
    audit_.append({request.tool, config_.mode, decision.name, request.query_class,
                   request.audited_sql,
                   std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count(),
                   result_error(result)});
    log_call({{"id", request_id},
              {"tool", request.tool},
              {"start_ms", started_ms},
              {"end_ms", epoch_ms()}});
    return result;
}

void McpTools::note_cancelled(const json& request_id) {
    log_call({{"cancelled", request_id}});
}

void McpTools::note_answer(const json& answer) {
    log_call({{"answer", answer}});
}

void McpTools::note_input_ended() {
    log_call({{"input_ended", true}});
}

void McpTools::log_call(const json& entry) {
    if (script_.call_log.empty()) {
        return;
    }
    std::lock_guard lock(call_log_mutex_);
    // The file is opened for appending and closed again within this statement, so an entry is
    // written out before the lock is released.
    std::ofstream(script_.call_log, std::ios::app) << entry.dump() << "\n";
}

}  // namespace vorlane::double_engine
