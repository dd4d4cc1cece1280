/*
 * Checks the path of an explorer command: each name is checked and quoted, the quoted names are
 * joined into one statement, the engine runs it, and the result's columns are mapped by name to
 * JSON records. The fake engine gives the same preset result for any statement and records the
 * text, so a test picks the table's shape and then reads the SQL. A bad name, an engine error or a
 * missing column each end the command with an error of its own kind.
 */
#include <gtest/gtest.h>

#include "fake_shell.hpp"
#include "ipc/registry_names.hpp"

namespace vorlane::ipc {
namespace {

using testing::FakeShell;

// Without rows the result still has its header, which is enough where only the statement or the
// column check matters.
QueryResult result(std::vector<std::string> columns, std::vector<Row> rows = {}) {
    return QueryResult{std::move(columns), std::move(rows), {}};
}

// A nullopt cell is a null value. A row may have fewer cells than there are columns, which some
// tests rely on.
Row row(std::initializer_list<std::optional<std::string>> cells) {
    return Row(cells);
}

// Counts pieces, not bytes: repeating é 200 times gives 400 bytes of UTF-8.
std::string repeat(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

struct NameCase {
    std::string name;
    std::string error;  // empty: accepted
};

class NameCheck : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameCheck, AcceptsOrExplains) {
    auto quoted = check_and_quote_name(GetParam().name);
    if (GetParam().error.empty()) {
        ASSERT_TRUE(quoted);
        // An accepted name comes back unchanged between double quotes. Nothing needs escaping,
        // because a quote character is not allowed in a name.
        EXPECT_EQ(*quoted, "\"" + GetParam().name + "\"");
    } else {
        ASSERT_FALSE(quoted);
        EXPECT_EQ(quoted.error().kind(), IpcError::Kind::InvalidIdentifier);
        EXPECT_EQ(quoted.error().text(), GetParam().error);
    }
}

const std::string kRule =
    " is not a valid name. Names may contain letters, digits, "
    "underscores, hyphens and dots.";

INSTANTIATE_TEST_SUITE_P(
    Explorer, NameCheck,
    ::testing::Values(NameCase{"Aws_2.ec2-x", ""}, NameCase{repeat("a", 256), ""},
                      NameCase{"", "The name is empty."},
                      NameCase{repeat("a", 257), "The name is too long."},
                      NameCase{repeat("\u00e9", 300), "The name is too long."},
                      NameCase{repeat("\u00e9", 200), "'" + repeat("\\u{e9}", 200) + "'" + kRule},
                      NameCase{"a b", "'a b'" + kRule}, NameCase{"it's", "'it\\'s'" + kRule},
                      NameCase{"a\tb\x01", "'a\\tb\\u{1}'" + kRule},
                      NameCase{" a", "' a'" + kRule}));

TEST(Explorer, ChecksNamesInOrderBeforeAnyStatement) {
    FakeShell shell;
    // Both names are bad, and the provider is reported because names are checked in path order.
    EXPECT_EQ(shell.reply("explorer_resources", {{"provider", ""}, {"service", "a b"}}),
              R"(reject {"kind":"invalidIdentifier","message":"The name is empty."})");
    // With a good provider the check moves on to the service.
    EXPECT_EQ(shell.reply("explorer_resources", {{"provider", "aws"}, {"service", ""}}),
              R"(reject {"kind":"invalidIdentifier","message":"The name is empty."})");
    EXPECT_TRUE(shell.engine->once_statements.empty());
}

TEST(Explorer, BuildsEachStatementFromTheQuotedPath) {
    FakeShell shell;
    // The replies are not looked at. The method call even fails, as this result has no param_type
    // column, but its statement has been recorded by then.
    shell.engine->once_result = result({"name"});
    shell.reply("explorer_providers", {});
    shell.reply("explorer_services", {{"provider", "aws"}});
    shell.reply("explorer_method_fields", {{"provider", "aws"},
                                           {"service", "ec2"},
                                           {"resource", "instances"},
                                           {"method", "list.all"}});
    // The dot in list.all stays inside its quotes, so it does not split the name into two path
    // parts.
    EXPECT_EQ(shell.engine->once_statements,
              (std::vector<std::string>{
                  "SHOW PROVIDERS", "SHOW EXTENDED SERVICES IN \"aws\"",
                  "DESCRIBE METHOD EXTENDED \"aws\".\"ec2\".\"instances\".\"list.all\""}));
}

TEST(Explorer, MapsRowsByColumnNameWithEmptyTextsForWhatIsMissing) {
    FakeShell shell;
    // Cells are found by column name, so the extra first column does no harm. A null or missing
    // cell becomes an empty text and its row is kept. The vorlane_preview row is left out, but
    // Vorlane_preview stays, so that filter is case-sensitive.
    shell.engine->once_result =
        result({"extra", "name", "version"},
               {row({"x", "aws", "1.0"}), row({"x", std::nullopt, "2"}),
                row({"x", "vorlane_preview", "9"}), row({"x", "Vorlane_preview"}), row({"x"})});
    EXPECT_EQ(
        shell.reply("explorer_providers", {}),
        R"(resolve [{"name":"aws","version":"1.0"},{"name":"","version":"2"},{"name":"Vorlane_preview","version":""},{"name":"","version":""}])");
}

TEST(Explorer, EveryLevelBuildsItsStatementAndRecords) {
    struct Case {
        const char* command;
        nlohmann::json args;
        std::vector<std::string> columns;
        const char* statement;
        const char* reply;
    };
    const nlohmann::json three = {{"provider", "p"}, {"service", "s"}, {"resource", "r"}};
    for (
        const auto& c : {
            Case{"explorer_registry",
                 nlohmann::json::object(),
                 {"provider", "version"},
                 "REGISTRY LIST",
                 R"(resolve [{"name":"a","version":"b"}])"},
            Case{"explorer_services",
                 {{"provider", "p"}},
                 {"name", "id", "title", "description"},
                 "SHOW EXTENDED SERVICES IN \"p\"",
                 R"(resolve [{"name":"a","id":"b","title":"c","description":"d"}])"},
            Case{"explorer_resources",
                 {{"provider", "p"}, {"service", "s"}},
                 {"name", "id", "description"},
                 "SHOW EXTENDED RESOURCES IN \"p\".\"s\"",
                 R"(resolve [{"name":"a","id":"b","description":"c"}])"},
            Case{"explorer_fields",
                 three,
                 {"name", "type", "description"},
                 "DESCRIBE EXTENDED \"p\".\"s\".\"r\"",
                 R"(resolve [{"name":"a","type":"b","description":"c"}])"},
            Case{
                "explorer_methods",
                three,
                {"MethodName", "SQLVerb", "RequiredParams", "description"},
                "SHOW EXTENDED METHODS IN \"p\".\"s\".\"r\"",
                R"(resolve [{"name":"a","sqlVerb":"b","requiredParams":["c"],"description":"d"}])"},
        }) {
        // A new shell for each case, so the recorded list holds just this command's statement.
        FakeShell shell;
        Row cells;
        // Each cell holds the letter of its column's position, a for the first and b for the
        // second, so two swapped fields would show in the reply.
        for (std::size_t i = 0; i < c.columns.size(); ++i)
            cells.push_back(std::string(1, static_cast<char>('a' + i)));
        shell.engine->once_result = result(c.columns, {cells});
        EXPECT_EQ(shell.reply(c.command, c.args), c.reply) << c.command;
        EXPECT_EQ(shell.engine->once_statements, std::vector<std::string>{c.statement})
            << c.command;
    }
}

TEST(Explorer, MethodsSplitTheirRequiredParameters) {
    FakeShell shell;
    // The pieces of "a, b,,c, " are trimmed and the two empty ones dropped, which leaves a, b and
    // c. The second row has no such cell and gives an empty list. The absent SQLVerb and
    // description columns give empty texts, not an error.
    shell.engine->once_result =
        result({"MethodName", "RequiredParams"}, {row({"list", "a, b,,c, "}), row({"get"})});
    EXPECT_EQ(
        shell.reply("explorer_methods", {{"provider", "p"}, {"service", "s"}, {"resource", "r"}}),
        R"(resolve [{"name":"list","sqlVerb":"","requiredParams":["a","b","c"],"description":""},{"name":"get","sqlVerb":"","requiredParams":[],"description":""}])");
}

TEST(Explorer, AMissingRequiredColumnIsAShapeError) {
    FakeShell shell;
    const nlohmann::json args = {
        {"provider", "p"}, {"service", "s"}, {"resource", "r"}, {"method", "m"}};
    // Column names are matched with their case, so Name does not stand in for name. The message
    // lists the columns as the engine sent them.
    shell.engine->once_result = result({"Name", "type"});
    EXPECT_EQ(
        shell.reply("explorer_method_fields", args),
        R"(reject {"kind":"query","message":"DESCRIBE METHOD returned an unexpected shape: no 'name' column. Columns were: Name, type."})");
    // With name present, the check goes on to param_type; one missing column is reported at a
    // time.
    shell.engine->once_result = result({"name"});
    EXPECT_EQ(
        shell.reply("explorer_method_fields", args),
        R"(reject {"kind":"query","message":"DESCRIBE METHOD returned an unexpected shape: no 'param_type' column. Columns were: name."})");
    // No columns at all leave the list in the message empty, hence the lone full stop after the
    // colon.
    shell.engine->once_result = result({});
    EXPECT_EQ(
        shell.reply("explorer_registry", {}),
        R"(reject {"kind":"query","message":"REGISTRY LIST returned an unexpected shape: no 'provider' column. Columns were: ."})");
}

TEST(Explorer, EngineErrorsPassThroughUnchanged) {
    FakeShell shell;
    shell.engine->once_result = fail(IpcError::engine_not_running());
    EXPECT_EQ(shell.reply("explorer_services", {{"provider", "aws"}}),
              R"(reject {"kind":"engineNotRunning","message":"The engine is not running."})");
    // The engine still fails every statement here, yet the bad name is what gets reported, because
    // names are checked first. The prefix compared is 34 characters long.
    EXPECT_EQ(shell.reply("explorer_services", {{"provider", "a b"}}).substr(0, 34),
              R"(reject {"kind":"invalidIdentifier")");
}

TEST(SplitList, TrimsAndDropsEmptyPieces) {
    EXPECT_EQ(split_list(" , ,"), std::vector<std::string>{});
    // The no-break space is trimmed as well, while the blank inside "a b" belongs to the piece.
    EXPECT_EQ(split_list("a b ,\u00a0c"), (std::vector<std::string>{"a b", "c"}));
    // Order and repeats are kept; the list is not a set.
    EXPECT_EQ(split_list("a,a"), (std::vector<std::string>{"a", "a"}));
}

}  // namespace
}  // namespace vorlane::ipc
