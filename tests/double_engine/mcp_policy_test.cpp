// The MCP-server mode's tools and safety policy: the engine's tool names and annotations, the
// statements their arguments stand for, and what each safety mode makes of each kind of call.
#include <gtest/gtest.h>

#include "mcp_catalogue.hpp"
#include "mcp_policy.hpp"
#include "mcp_server.hpp"

namespace vorlane::double_engine::testing {
namespace {

using json = nlohmann::json;
using Gate = Verdict::Gate;

// The whole name list is compared, so a missing, added or reordered tool fails. pull_provider is
// not marked destructive, although the policy table below treats it as a change.
TEST(EngineDoubleMcpTools, ListedWithTheEnginesNamesAndOnlyTheMutationToolDestructive) {
    std::vector<std::string> names;
    for (const auto& tool : tool_descriptions()) {
        names.push_back(tool["name"]);
        EXPECT_EQ(tool["annotations"]["destructiveHint"], tool["name"] == "run_mutation_query")
            << tool["name"];
        EXPECT_EQ(tool["inputSchema"]["type"], "object");
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"server_info", "list_providers", "list_services",
                                        "list_resources", "list_methods", "describe_method",
                                        "validate_select_query", "run_select_query",
                                        "run_mutation_query", "list_registry", "pull_provider"}));
}

TEST(EngineDoubleMcpTools, ArgumentsBecomeTheStatementAndTheAuditedClass) {
    // Each row holds a tool call and the three things read from it: the statement to run, if there
    // is one, the text for the audit, and the class. Lookup tools build a statement but have no
    // audited text and the class "metadata", while tools that take SQL, and pull_provider, audit
    // the very statement they run. Plain names stay bare, but my-co is quoted for its hyphen and
    // a"b becomes "a""b". A version is a string literal, so v1'2 becomes 'v1''2'. A null provider
    // counts as left out.
    const struct {
        const char* tool;
        json arguments;
        std::optional<std::string> statement;
        std::optional<std::string> audited;
        const char* query_class;
    } cases[] = {
        {"server_info", json::object(), std::nullopt, std::nullopt, "metadata"},
        {"list_providers", {{"row_limit", 2}}, "SHOW PROVIDERS", std::nullopt, "metadata"},
        {"list_services",
         {{"provider", "aws"}},
         "SHOW EXTENDED SERVICES IN aws",
         std::nullopt,
         "metadata"},
        {"list_resources",
         {{"provider", "my-co"}, {"service", "a\"b"}},
         R"(SHOW EXTENDED RESOURCES IN "my-co"."a""b")",
         std::nullopt,
         "metadata"},
        {"describe_method",
         {{"provider", "aws"}, {"service", "ec2"}, {"resource", "instances"}, {"method", "m"}},
         "DESCRIBE METHOD EXTENDED aws.ec2.instances.m",
         std::nullopt,
         "metadata"},
        {"list_registry", {{"provider", nullptr}}, "REGISTRY LIST", std::nullopt, "metadata"},
        {"list_registry", {{"provider", "okta"}}, "REGISTRY LIST okta", std::nullopt, "metadata"},
        {"pull_provider",
         {{"provider", "okta"}, {"version", "v1'2"}},
         "REGISTRY PULL okta 'v1''2'",
         "REGISTRY PULL okta 'v1''2'",
         "registry"},
        {"run_select_query",
         {{"sql", "/* c */ with x as (select 1) select * from x"}},
         "/* c */ with x as (select 1) select * from x",
         "/* c */ with x as (select 1) select * from x",
         "select"},
        {"run_mutation_query",
         {{"sql", "EXEC aws.ec2.instances.stop"}},
         "EXEC aws.ec2.instances.stop",
         "EXEC aws.ec2.instances.stop",
         "exec"},
        {"run_mutation_query", {{"sql", "drop table t"}}, "drop table t", "drop table t", "ddl"},
        {"validate_select_query",
         {{"sql", "REGISTRY PULL aws"}},
         "REGISTRY PULL aws",
         "REGISTRY PULL aws",
         "registry"},
    };
    for (const auto& c : cases) {
        // The class follows the statement and not the tool: validate_select_query given REGISTRY
        // PULL is still classed "registry", which is what lets the policy turn it down later.
        const auto request = read_tool_request({{"name", c.tool}, {"arguments", c.arguments}});
        // Both sides are optionals, so a row with nullopt, such as server_info, passes only when
        // the request has no statement at all.
        EXPECT_EQ(request.statement, c.statement) << c.tool;
        EXPECT_EQ(request.audited_sql, c.audited) << c.tool;
        EXPECT_EQ(request.query_class, c.query_class) << c.tool;
    }
    // The row limit is kept beside the statement and not written into it; list_providers above,
    // with a limit of 2, likewise still gives plain SHOW PROVIDERS.
    EXPECT_EQ(read_tool_request(
                  {{"name", "run_select_query"}, {"arguments", {{"sql", "x"}, {"row_limit", 3}}}})
                  .row_limit,
              3u);
}

TEST(EngineDoubleMcpPolicy, AStatementIsClassedByWhatItDoes) {
    // A WITH statement is classed by any change it holds, in a named query or in the main one, so
    // "WITH d AS (DELETE ...) SELECT" is a delete although it ends in a SELECT. To find the end of
    // each named query, parentheses have to be matched while those inside strings, quoted names
    // and comments are passed over: the ')' literal and the name "odd ) name" would otherwise end
    // it too early. A WITH that lacks AS, or stops after the first word, falls to "other".
    const std::pair<const char*, const char*> cases[] = {
        {"with x as (select 1) select * from x", "select"},
        {"WITH x AS (SELECT 1) DELETE FROM aws.ec2.instances", "delete"},
        {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r",
         "select"},
        {"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", "delete"},
        {"with a as (select ')'), b as materialized (update t set x = 1 returning x) select 1",
         "update"},
        {"WITH a AS NOT MATERIALIZED (SELECT 1) SELECT * FROM a", "select"},
        {R"(WITH "odd ) name" AS (SELECT 1) INSERT INTO t SELECT * FROM "odd ) name")", "insert"},
        {"with x as (select 1) -- then\n/* the change */ update t set y = 2", "update"},
        {"WITH x AS (WITH y AS (SELECT 1) DELETE FROM t) SELECT 1", "delete"},
        {"with x as (select (1)) select * from x", "select"},
        {"WITH x (SELECT 1) SELECT 1", "other"},
        {"with", "other"},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(query_class(sql), expected) << sql;
    // One hundred nested openings, none of them closed, have to come back as "other" and not as
    // the class of the SELECT at the end.
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "WITH x AS (";
    EXPECT_EQ(query_class(deep + "SELECT 1"), "other");
}

TEST(EngineDoubleMcpTools, UnknownToolsAndBadArgumentsAreInvalidParams) {
    // The rows cover an unknown tool, a missing argument, one of the wrong type, a row limit below
    // 1, a resource listing without its service, and a provider with no text.
    const json cases[] = {
        {{"name", "query"}, {"arguments", {{"sql", "SELECT 1"}}}},
        {{"name", "run_select_query"}, {"arguments", json::object()}},
        {{"name", "run_select_query"}, {"arguments", {{"sql", 1}}}},
        {{"name", "run_select_query"}, {"arguments", {{"sql", "x"}, {"row_limit", 0}}}},
        {{"name", "list_resources"}, {"arguments", {{"provider", "aws"}}}},
        {{"name", "pull_provider"}, {"arguments", {{"provider", ""}}}},
    };
    for (const auto& params : cases) {
        try {
            read_tool_request(params);
            // This is reached only when the call above did not throw, so a request that is wrongly
            // accepted fails the test and prints its parameters.
            ADD_FAILURE() << params.dump();
        } catch (const RpcFailure& failure) {
            // -32602 is the JSON-RPC code for invalid parameters. An unknown tool name gets it
            // too, since the method itself, a tool call, does exist.
            EXPECT_EQ(failure.code, -32602) << params.dump();
        }
    }
}

TEST(EngineDoubleMcpPolicy, EachModeRunsAsksOrRefuses) {
    // Each row gives the verdict for one kind of call in the four modes. The role of the tool and
    // the class of the statement must agree first: an update through run_select_query, or a select
    // through run_mutation_query, is refused even in full_access. Among matching changes,
    // read_only refuses and safe asks. delete_safe runs insert, update and registry calls but
    // still asks for delete, exec and ddl, so a delete goes Refuse, Ask, Ask, Run across the
    // columns.
    const struct {
        const char* tool;
        ToolRole role;
        const char* query_class;
        Gate read_only, safe, delete_safe, full_access;
    } cases[] = {
        {"list_providers", ToolRole::Lookup, "metadata", Gate::Run, Gate::Run, Gate::Run,
         Gate::Run},
        {"run_select_query", ToolRole::Read, "select", Gate::Run, Gate::Run, Gate::Run, Gate::Run},
        {"run_select_query", ToolRole::Read, "update", Gate::Refuse, Gate::Refuse, Gate::Refuse,
         Gate::Refuse},
        {"validate_select_query", ToolRole::Validate, "delete", Gate::Refuse, Gate::Refuse,
         Gate::Refuse, Gate::Refuse},
        {"run_mutation_query", ToolRole::Change, "select", Gate::Refuse, Gate::Refuse, Gate::Refuse,
         Gate::Refuse},
        {"run_mutation_query", ToolRole::Change, "insert", Gate::Refuse, Gate::Ask, Gate::Run,
         Gate::Run},
        {"run_mutation_query", ToolRole::Change, "update", Gate::Refuse, Gate::Ask, Gate::Run,
         Gate::Run},
        {"run_mutation_query", ToolRole::Change, "delete", Gate::Refuse, Gate::Ask, Gate::Ask,
         Gate::Run},
        {"run_mutation_query", ToolRole::Change, "exec", Gate::Refuse, Gate::Ask, Gate::Ask,
         Gate::Run},
        {"run_mutation_query", ToolRole::Change, "ddl", Gate::Refuse, Gate::Ask, Gate::Ask,
         Gate::Run},
        {"pull_provider", ToolRole::Change, "registry", Gate::Refuse, Gate::Ask, Gate::Run,
         Gate::Run},
    };
    for (const auto& c : cases) {
        // The columns are paired with the mode names that judge takes as text, so the 11 rows give
        // 44 verdicts, and a failure message can name its mode.
        const std::pair<const char*, Gate> modes[] = {{"read_only", c.read_only},
                                                      {"safe", c.safe},
                                                      {"delete_safe", c.delete_safe},
                                                      {"full_access", c.full_access}};
        for (const auto& [mode, gate] : modes) {
            const Verdict verdict = judge(c.tool, c.role, mode, c.query_class);
            EXPECT_EQ(verdict.gate, gate) << c.tool << " " << c.query_class << " in " << mode;
            // A refusal text must be present exactly when the gate is Refuse. Ask has none, so a
            // caller cannot take a question for a refusal.
            EXPECT_EQ(verdict.refusal.empty(), gate != Gate::Refuse) << c.tool << " in " << mode;
        }
    }
}

}  // namespace
}  // namespace vorlane::double_engine::testing
