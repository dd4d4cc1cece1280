/*
 * Holds one table of tools that serves both the listing and the reading of calls, so a tool's
 * advertised parameters and the statement it builds sit in the same entry. For a listing, entries
 * become JSON descriptions. For a call, the entry with the matching name turns the arguments into
 * a statement, and its role helps decide the query class that the safety policy judges later.
 * Extra tools are built outside the table, so they can be listed but a call to one ends as an
 * unknown tool.
 */
#include "mcp_catalogue.hpp"

#include <functional>
#include <vector>

#include "mcp_arguments.hpp"
#include "mcp_server.hpp"

namespace vorlane::double_engine {

using json = nlohmann::json;

namespace {

// Holds borrowed text: the pointers must outlive the entry. The table uses string literals for
// this.
struct Parameter {
    const char* name;
    const char* description;
    bool required;
};

struct Tool {
    const char* name;
    const char* title;
    const char* description;
    ToolRole role;
    std::vector<Parameter> parameters;
    // The statement the call stands for; none for a tool that runs none.
    std::function<std::optional<std::string>(const ToolArguments&)> statement;
    // When false, the request carries no audited_sql even though a statement runs, as with the
    // listing tools.
    bool audits_statement = false;  // the statement shows in the audit and approvals
};

const Parameter kSql{"sql", "One SQL statement.", true};
// Both describe and read_tool_request recognise this parameter by the text "row_limit", so a
// rename has to be made in those two places as well.
const Parameter kRowLimit{"row_limit", "Return at most this many rows.", false};
const Parameter kProvider{"provider", "Provider name, such as aws.", true};
const Parameter kService{"service", "Service name, such as ec2.", true};
const Parameter kResource{"resource", "Resource name, such as instances.", true};

// Shared by the tools that take raw SQL; a missing or empty "sql" throws here instead of giving an
// empty statement.
std::optional<std::string> sql_argument(const ToolArguments& a) {
    return a.required("sql");
}

// The table is built on the first call and then shared. Initialisation of a function-local static
// is thread-safe, which matters because tool calls arrive on their own threads. The order of
// entries is the order of the listing.
const std::vector<Tool>& tools() {
    static const std::vector<Tool> all = {
        {"server_info",
         "Server info",
         "The engine's version and the safety mode this server enforces.",
         ToolRole::Lookup,
         {},
         [](const ToolArguments&) { return std::optional<std::string>(); }},
        {"list_providers",
         "List providers",
         "The installed providers and their versions.",
         ToolRole::Lookup,
         {kRowLimit},
         [](const ToolArguments&) { return std::optional<std::string>("SHOW PROVIDERS"); }},
        {"list_services",
         "List services",
         "The services of an installed provider.",
         ToolRole::Lookup,
         {kProvider, kRowLimit},
         [](const ToolArguments& a) {
             return std::optional("SHOW EXTENDED SERVICES IN " + statement_path(a, {"provider"}));
         }},
        {"list_resources",
         "List resources",
         "The resources of a provider's service.",
         ToolRole::Lookup,
         {kProvider, kService, kRowLimit},
         [](const ToolArguments& a) {
             // The path follows the order of the names given here, not the order of the client's
             // arguments: provider aws and service ec2 give SHOW EXTENDED RESOURCES IN aws.ec2.
             return std::optional("SHOW EXTENDED RESOURCES IN " +
                                  statement_path(a, {"provider", "service"}));
         }},
        {"list_methods",
         "List methods",
         "The methods of a resource and their required inputs.",
         ToolRole::Lookup,
         {kProvider, kService, kResource, kRowLimit},
         [](const ToolArguments& a) {
             return std::optional("SHOW EXTENDED METHODS IN " +
                                  statement_path(a, {"provider", "service", "resource"}));
         }},
        {"describe_method",
         "Describe method",
         "The inputs and output fields of one method.",
         ToolRole::Lookup,
         {kProvider, kService, kResource, {"method", "Method name.", true}, kRowLimit},
         [](const ToolArguments& a) {
             return std::optional("DESCRIBE METHOD EXTENDED " +
                                  statement_path(a, {"provider", "service", "resource", "method"}));
         }},
        {"validate_select_query",
         "Validate query",
         "Checks a reading statement without running it.",
         ToolRole::Validate,
         {kSql},
         sql_argument,
         true},
        {"run_select_query",
         "Run query",
         "Runs one reading statement (SELECT, SHOW, DESCRIBE) and returns its rows.",
         ToolRole::Read,
         {kSql, kRowLimit},
         sql_argument,
         true},
        {"run_mutation_query",
         "Run mutation",
         "Runs one statement that changes something (INSERT, UPDATE, DELETE, EXEC). The safety "
         "mode decides whether the operator must approve it first.",
         ToolRole::Change,
         {kSql},
         sql_argument,
         true},
        {"list_registry",
         "List registry",
         "The providers of the remote registry, or the versions of one.",
         ToolRole::Lookup,
         {{"provider", "Provider name; absent for every provider.", false}, kRowLimit},
         [](const ToolArguments& a) {
             const auto provider = a.text("provider");
             // Without a provider the statement is just REGISTRY LIST; with aws it becomes
             // REGISTRY LIST aws.
             return std::optional("REGISTRY LIST" +
                                  (provider ? " " + statement_name(*provider) : ""));
         }},
        {"pull_provider",
         "Install provider",
         "Installs a provider from the registry, its newest version or the one named.",
         ToolRole::Change,
         {kProvider, {"version", "Version; absent for the newest.", false}},
         [](const ToolArguments& a) {
             const auto version = a.text("version");
             // The provider goes in as a name and the version as a quoted literal: aws with
             // version v1.2 gives REGISTRY PULL aws 'v1.2'. This statement has the class
             // "registry", which read_only refuses, safe asks about, and delete_safe and
             // full_access let run.
             return std::optional("REGISTRY PULL " + statement_name(a.required("provider")) +
                                  (version ? " " + string_literal(*version) : ""));
         },
         true},
    };
    return all;
}

// Turns a table entry into the shape tools/list returns. It copies the texts into JSON and leaves
// the statement function alone, so an entry without one can be described too.
json describe(const Tool& tool) {
    json properties = json::object();
    json required = json::array();
    for (const auto& p : tool.parameters) {
        const bool count = std::string(p.name) == "row_limit";
        properties[p.name] = {{"type", count ? "integer" : "string"},
                              {"description", p.description}};
        if (p.required) {
            required.push_back(p.name);
        }
    }
    json schema = {{"type", "object"}, {"properties", std::move(properties)}};
    // Left out when nothing is required, as for server_info and list_registry.
    if (!required.empty()) {
        schema["required"] = std::move(required);
    }
    // These are hints for the client; whether a call may run is decided by judge. pull_provider is
    // marked as neither read-only nor destructive, while run_mutation_query is marked destructive.
    const bool changes = tool.role == ToolRole::Change;
    const bool destructive = std::string(tool.name) == "run_mutation_query";
    return {{"name", tool.name},
            {"title", tool.title},
            {"description", tool.description},
            {"inputSchema", std::move(schema)},
            {"annotations", {{"readOnlyHint", !changes}, {"destructiveHint", destructive}}}};
}

}  // namespace

json tool_descriptions() {
    json all = json::array();
    for (const auto& tool : tools()) {
        all.push_back(describe(tool));
    }
    return all;
}

json extra_tool_description(std::int64_t number) {
    const std::string name = "extra_tool_" + std::to_string(number);
    const std::string title = "Extra tool " + std::to_string(number);
    // The entry borrows the two local strings, which live until describe has copied them into its
    // result. The empty last field is the statement function, which describe does not call.
    const Tool extra{name.c_str(),
                     title.c_str(),
                     "A further tool of this engine, listed to make the listing long; it reads "
                     "with one statement like run_select_query.",
                     ToolRole::Lookup,
                     {kSql, kRowLimit},
                     {}};
    return describe(extra);
}

// Finds the tool by its exact name, then builds the statement from the arguments. Missing
// arguments are read as an empty object, which is enough for a tool whose parameters are all
// optional.
ToolRequest read_tool_request(const json& params) {
    const std::string tool_name = params.value("name", "");
    const json arguments = params.value("arguments", json::object());
    for (const auto& tool : tools()) {
        if (tool.name != tool_name) {
            continue;
        }
        const ToolArguments a(arguments);
        // Building the statement also checks the required arguments, so a missing one throws
        // before any request exists.
        ToolRequest request{tool.name, tool.role, tool.statement(a), std::nullopt, {}, {}};
        if (tool.audits_statement) {
            request.audited_sql = request.statement;
        }
        // Lookups are classed as metadata even though most of them run a statement. For the other
        // roles the class comes from the SQL itself: run_select_query given DELETE FROM t yields
        // "delete", which judge then refuses for a reading tool.
        request.query_class = tool.role == ToolRole::Lookup || !request.statement
                                  ? kMetadataClass
                                  : query_class(*request.statement);
        // The limit is read just for tools that declare it; one sent to run_mutation_query is not
        // looked at here.
        for (const auto& p : tool.parameters) {
            if (std::string(p.name) == "row_limit") {
                request.row_limit = a.row_limit();
            }
        }
        return request;
    }
    throw RpcFailure{-32602, "Unknown tool: " + tool_name};
}

}  // namespace vorlane::double_engine
