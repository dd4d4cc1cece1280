// What the operator is shown of an engine's approval question: the tool, the class and the
// statement read from its message, and nothing where the message does not follow the form.
#include <gtest/gtest.h>

#include "agent/runtime/approvals.hpp"

namespace vorlane::agent::runtime {
namespace {

struct Case {
    const char* message;
    ParsedApproval parsed;
};

const std::nullopt_t none = std::nullopt;

TEST(ApprovalMessage, ToolClassAndStatementAreReadFromTheMessage) {
    const std::vector<Case> cases = {
        {"Approve run_query (write)?\nSQL: INSERT INTO t VALUES (1)",
         {"run_query", "write", "INSERT INTO t VALUES (1)"}},
        {"Approve  run_query  (  write  )?\nSQL:   x  ", {"run_query", "write", "x"}},
        {"Approve \u00a0t\u3000 (read)?", {"t", "read", none}},
        // Carriage returns: gone from the first line and from the statement's ends, kept inside.
        {"Approve t (read)?\r\nSQL: SELECT 1\r\nFROM x\r\n", {"t", "read", "SELECT 1\r\nFROM x"}},
        {"Approve t?\nSQL: s", {"t", none, "s"}},
        // The class runs from the first " (" to the closing ")" at the end.
        {"Approve t (write (bulk))?", {"t", "write (bulk)", none}},
        {"Approve a (b) (c)?", {"a", "b) (c", none}},
        {"Approve f(x) (write)?", {"f(x)", "write", none}},
        {"Approve t (write?", {"t", none, none}},
        {"Approve t ()?", {"t", none, none}},
        // The prefix alone names no tool.
        {"Approve ?", {none, none, none}},
        {"Approve  ?\nSQL: s", {none, none, "s"}},
        {"Approve ", {none, none, none}},
        {"Approve (read)?", {"(read)", none, none}},
        // A first line of another form names nothing; the statement is still read.
        {"approve t (read)?\nSQL: s", {none, none, "s"}},
        {"Approve t (read)\nSQL: s", {none, none, "s"}},
        {"Approve t?\r", {none, none, none}},
        {"Delete 3 rows?", {none, none, none}},
        // The statement: after the first marker, to the end; white space alone is none.
        {"Approve t?\nSQL: a\nSQL: b", {"t", none, "a\nSQL: b"}},
        {"Approve t?\nSQL:  \n ", {"t", none, none}},
        {"Approve t?\nSQL:x", {"t", none, none}},
        {"SQL: x", {none, none, none}},
        {"", {none, none, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.message)));
        const auto parsed = parse_approval_message(c.message);
        EXPECT_EQ(parsed.tool, c.parsed.tool);
        EXPECT_EQ(parsed.query_class, c.parsed.query_class);
        EXPECT_EQ(parsed.sql, c.parsed.sql);
    }
}

}  // namespace
}  // namespace vorlane::agent::runtime
