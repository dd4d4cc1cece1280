// Statement hooks of the scenario file, as the workbench's tests use them.
#include <gtest/gtest.h>

#include "double_process.hpp"
#include "wire_client.hpp"

namespace vorlane::double_engine::testing {
namespace {

// Each entry pairs a matcher, the whole text in "sql" or just its start in "sql_prefix", with
// steps the server plays in order. The tests compare exact message sequences, so adding or moving
// a step here changes the type string expected below. The error after "complete" in "SELECT
// tagged" is there to show that it does not run.
constexpr const char* kScenario = R"json({
  "statements": [
    {"sql": "SELECT generated", "steps": [{"columns": ["a", "b"]}, {"rows": 3}]},
    {"sql": "SELECT big", "steps": [{"columns": ["big"]}, {"rows": 2, "cell_bytes": 524288}]},
    {"sql": "SELECT odd fill", "steps": [{"columns": ["c"]}, {"rows": 1, "cell_bytes": 5, "fill": "é"}]},
    {"sql": "SELECT failing", "steps": [{"columns": ["a"]}, {"rows": 2},
                                        {"error": "boom", "code": "22012", "detail": "why"}]},
    {"sql": "SELECT noisy", "steps": [{"notice": "plain"},
                                      {"notice": "careful", "detail": "more", "severity": "WARNING", "code": "01000"},
                                      {"stderr": "engine says hello"},
                                      {"columns": ["a"]}, {"row": ["x", null, 7]}]},
    {"sql": "SELECT tagged", "steps": [{"complete": "INSERT 0 4"}, {"error": "never reached"}]},
    {"sql": "SELECT closing", "steps": [{"columns": ["a"]}, {"rows": 1}, {"close": true}]},
    {"sql_prefix": "SELECT prefix", "steps": []},
    {"sql": "SHOW VERSION", "steps": [{"columns": ["version"]}, {"row": ["1"]}, {"row": ["2"]}]},
    {"sql": "SELECT rows first", "steps": [{"row": ["1"]}]}
  ]
})json";

class EngineDoubleScenarioSteps : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // server and connection. A failed ASSERT here makes the framework skip the test body, which
    // can therefore rely on being logged in.
    void SetUp() override {
        ASSERT_TRUE(server_.ready());
        ASSERT_TRUE(client_.log_in());
    }
    // Must stay declared before client_, whose initialiser asks it for the port. Members are
    // destroyed in reverse order, so the client hangs up before the server goes away.
    DoubleServer server_{std::string(kScenario)};
    WireClient client_{server_.port()};
};

TEST_F(EngineDoubleScenarioSteps, GeneratedRowsAndTheDefaultTag) {
    const auto messages = client_.query("SELECT generated;");
    // One letter per message: T describes the columns, three D carry the rows, C completes the
    // statement and Z says the server is ready again.
    ASSERT_EQ(message_types(messages), "TDDDCZ");
    // Generated cells name their own position, with row and column both counted from 1.
    EXPECT_EQ(data_row_cells(messages[1]),
              (std::vector<std::optional<std::string>>{"r1c1", "r1c2"}));
    EXPECT_EQ(data_row_cells(messages[3]),
              (std::vector<std::optional<std::string>>{"r3c1", "r3c2"}));
    // With no "complete" step the tag is made from the number of rows sent. The terminating zero
    // byte is part of the message body, so it has to be in the expected string too.
    EXPECT_EQ(messages[4].body, std::string("SELECT 3") + '\0');
}

TEST_F(EngineDoubleScenarioSteps, CellsOfAnExactByteSize) {
    const auto big = client_.query("SELECT big");
    ASSERT_EQ(message_types(big), "TDDCZ");
    EXPECT_EQ(data_row_cells(big[1])[0]->size(), 524288u);
    EXPECT_EQ(data_row_cells(big[1])[0], std::string(524288, 'x'));
    // A fill of two-byte characters that does not divide the size is padded with 'x'.
    const auto odd = client_.query("SELECT odd fill");
    ASSERT_EQ(message_types(odd), "TDCZ");
    // "cell_bytes" counts bytes, not characters: two "é" take 4 of the 5 bytes, a third would need
    // 6, and one 'x' fills the last.
    EXPECT_EQ(data_row_cells(odd[1])[0], "ééx");
}

TEST_F(EngineDoubleScenarioSteps, ErrorAfterRowsCarriesItsFields) {
    const auto messages = client_.query("SELECT failing; SELECT 'not run'");
    // The two rows sent before the error still arrive. The second statement adds nothing, because
    // an error ends the whole Query message, and no C follows for the failed one.
    ASSERT_EQ(message_types(messages), "TDDEZ");
    const auto fields = report_fields(messages[3]);
    EXPECT_EQ(fields.at('S'), "ERROR");
    EXPECT_EQ(fields.at('C'), "22012");
    EXPECT_EQ(fields.at('M'), "boom");
    EXPECT_EQ(fields.at('D'), "why");
}

TEST_F(EngineDoubleScenarioSteps, NoticesWithAndWithoutDetailAndEngineLogLines) {
    const auto messages = client_.query("SELECT noisy");
    // The "stderr" step leaves no trace on the wire: only the two notices come before T.
    ASSERT_EQ(message_types(messages), "NNTDCZ");
    const auto plain = report_fields(messages[0]);
    EXPECT_EQ(plain.at('S'), "NOTICE");
    // Severity and code fall back to these defaults when the step gives only a text, while an
    // absent detail leaves the D field out altogether.
    EXPECT_EQ(plain.at('C'), "00000");
    EXPECT_EQ(plain.at('M'), "plain");
    EXPECT_FALSE(plain.contains('D'));
    const auto careful = report_fields(messages[1]);
    EXPECT_EQ(careful.at('S'), "WARNING");
    EXPECT_EQ(careful.at('C'), "01000");
    EXPECT_EQ(careful.at('D'), "more");
    // JSON null becomes a NULL cell, which differs from an empty string, and the number 7 arrives
    // as text.
    EXPECT_EQ(data_row_cells(messages[3]),
              (std::vector<std::optional<std::string>>{"x", std::nullopt, "7"}));
    // The line breaks on both sides check that the text stands on a line of its own in the log.
    EXPECT_NE(server_.log().find("\nengine says hello\n"), std::string::npos) << server_.log();
}

TEST_F(EngineDoubleScenarioSteps, CompleteEndsTheStatementWithItsTag) {
    const auto messages = client_.query("SELECT tagged");
    // Without a "columns" step there is no T, and the missing E shows that the step after
    // "complete" was not played.
    ASSERT_EQ(message_types(messages), "CZ");
    EXPECT_EQ(messages[0].body, std::string("INSERT 0 4") + '\0');
}

TEST_F(EngineDoubleScenarioSteps, MatchingIgnoresCommentsBlanksAndSemicolonsAroundTheStatement) {
    EXPECT_EQ(message_types(client_.query("-- why\n  SELECT generated  ;")), "TDDDCZ");
    EXPECT_EQ(message_types(client_.query("SELECT prefix and anything after")), "CZ");
    // No hook matches the lower-case text, so it is handled as ordinary SQL and fails there.
    EXPECT_EQ(message_types(client_.query("select generated")), "EZ") << "case-sensitive";
}

TEST_F(EngineDoubleScenarioSteps, HooksComeBeforeBuiltInStatements) {
    // The built-in statement answers with one row; the hook's two rows prove which of them
    // replied.
    EXPECT_EQ(message_types(client_.query("SHOW VERSION")), "TDDCZ");
}

TEST_F(EngineDoubleScenarioSteps, RowsBeforeColumnsAreAScriptError) {
    const auto messages = client_.query("SELECT rows first");
    ASSERT_EQ(message_types(messages), "EZ");
    EXPECT_EQ(report_fields(messages[0]).at('C'), "XX000");
}

TEST_F(EngineDoubleScenarioSteps, CloseEndsTheConnectionMidStatement) {
    // Sent without query() so that the replies can be read one at a time. T and D must be taken
    // off the socket first, since closed_by_server() reports false while unread bytes are waiting.
    ASSERT_TRUE(client_.send(query_message("SELECT closing")));
    EXPECT_EQ(client_.read_message()->type, 'T');
    EXPECT_EQ(client_.read_message()->type, 'D');
    EXPECT_TRUE(client_.closed_by_server());
    // Only the one connection ends; the server still accepts a new login.
    WireClient next(server_.port());
    EXPECT_TRUE(next.log_in());
}

}  // namespace
}  // namespace vorlane::double_engine::testing
