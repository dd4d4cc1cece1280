/*
 * Runs query_run and query_abandon against a scripted engine inside a FakeShell. A test sets the
 * events the engine reports and the outcome it ends with, and call() then returns the page's
 * messages in order: channel messages first, the resolve or reject last. On the way, statements
 * that were started become history records, closed by their end event or by the abandoned outcome.
 * The tests check the message text, the records and the order between the two.
 */
#include <gtest/gtest.h>

#include "fake_shell.hpp"

namespace vorlane::ipc {
namespace {

using testing::FakeShell;

// The number after "__CHANNEL__:" is the channel the events go to, hence "channel 9" in the
// expected messages. The statement texts in events and history come from the scripted events, not
// from this sql.
const nlohmann::json kRunArgs = {
    {"runId", "run-1"}, {"sql", "a; b; c"}, {"onEvent", "__CHANNEL__:9"}};

// Severity and code are left empty, and the last field says that the connection was not lost.
query::StatementError failure(std::string message) {
    return {std::nullopt, std::nullopt, std::move(message), false};
}

TEST(QueryRun, SendsEveryEventOnTheChannelBeforeTheReply) {
    FakeShell shell;
    // Covers the event kinds of a statement that succeeds. An empty cell becomes JSON null, while
    // the cell "1" stays a string. The statement's 7 ms and the run's 9 ms differ, so a mix-up
    // would show.
    shell.engine->events = {
        StatementStarted{0, 1, "select 1"},
        ColumnsEvent{0, {"a", "b"}},
        RowsEvent{0, {{std::string("1"), std::nullopt}}},
        NoticeEvent{0, {"NOTICE", "00000", "hello", std::nullopt}},
        EngineLogEvent{0, {"line"}},
        StatementFinished{0, 1, 7},
    };
    shell.engine->outcome = RunSummary{1, 1, false, false, 9};
    EXPECT_EQ(
        shell.call("query_run", kRunArgs),
        (std::vector<std::string>{
            R"(channel 9 {"event":"statementStarted","data":{"index":0,"total":1,"sql":"select 1"}})",
            R"(channel 9 {"event":"columns","data":{"index":0,"columns":["a","b"]}})",
            R"(channel 9 {"event":"rows","data":{"index":0,"rows":[["1",null]]}})",
            R"(channel 9 {"event":"notice","data":{"index":0,"notice":{"severity":"NOTICE","code":"00000","message":"hello","detail":null}}})",
            R"(channel 9 {"event":"engineLog","data":{"index":0,"lines":["line"]}})",
            R"(channel 9 {"event":"statementFinished","data":{"index":0,"rowCount":1,"elapsedMs":7}})",
            R"(resolve {"statements":1,"completed":1,"failed":false,"abandoned":false,"elapsedMs":9})",
        }));
}

TEST(QueryRun, AFailedStatementCarriesNullSeverityAndCode) {
    FakeShell shell;
    shell.engine->events = {StatementStarted{0, 1, "x"}, StatementFailed{0, failure("bad"), 3}};
    shell.engine->outcome = RunSummary{1, 0, true, false, 3};
    auto messages = shell.call("query_run", kRunArgs);
    // The messages are the start, the failure and the reply. The assertion stops the test here
    // before an index could go out of range.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(
        messages[1],
        R"(channel 9 {"event":"statementFailed","data":{"index":0,"error":{"severity":null,"code":null,"message":"bad","connectionLost":false},"elapsedMs":3}})");
}

TEST(QueryRun, HistoryGainsOkThenErrorAndNothingForTheStatementNeverStarted) {
    FakeShell shell;
    // The total is 3 but two statements start, so two records are expected. An end event carries
    // no SQL, so a record takes its text from the start before it and its rows, time or error from
    // the end.
    shell.engine->events = {StatementStarted{0, 3, "a"}, StatementFinished{0, 4, 5},
                            StatementStarted{1, 3, "b"}, StatementFailed{1, failure("no"), 6}};
    shell.engine->outcome = RunSummary{3, 1, true, false, 11};
    shell.call("query_run", kRunArgs);
    const auto& records = shell.history->records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].sql, "a");
    EXPECT_EQ(records[0].outcome, "ok");
    EXPECT_EQ(records[0].rows, 4u);
    EXPECT_EQ(records[0].elapsed_ms, 5u);
    EXPECT_EQ(records[1].sql, "b");
    EXPECT_EQ(records[1].outcome, "error");
    // A failed statement has no row count, which is kept apart from a count of zero.
    EXPECT_EQ(records[1].rows, std::nullopt);
    EXPECT_EQ(records[1].error, "no");
}

TEST(QueryRun, AnAbandonedRunRecordsTheOpenStatementAsAbandoned) {
    FakeShell shell;
    // Statement 1 has a start but no end, so it is still open when the outcome says the run was
    // abandoned.
    shell.engine->events = {StatementStarted{0, 3, "a"}, StatementFinished{0, 1, 5},
                            StatementStarted{1, 3, "b"}};
    shell.engine->outcome = RunSummary{3, 1, false, true, 8};
    auto messages = shell.call("query_run", kRunArgs);
    EXPECT_EQ(
        messages.back(),
        R"(resolve {"statements":3,"completed":1,"failed":false,"abandoned":true,"elapsedMs":8})");
    const auto& records = shell.history->records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].sql, "b");
    EXPECT_EQ(records[1].outcome, "abandoned");
    EXPECT_EQ(records[1].rows, std::nullopt);
    // Without an end event the statement has no time of its own: it stays at 0 and does not take
    // over the run's 8 ms.
    EXPECT_EQ(records[1].elapsed_ms, 0u);
    EXPECT_EQ(records[1].error, std::nullopt);
}

TEST(QueryRun, HistoryEntriesComeBeforeTheirEndMessageAndAbandonedOnesBeforeTheReply) {
    FakeShell shell;
    auto timeline = std::make_shared<testing::PageLog>();
    // History and page write into one shared log. With separate logs, the order of a record and a
    // message could not be compared.
    shell.history->timeline = timeline;
    shell.engine->events = {StatementStarted{0, 2, "a"}, StatementFinished{0, 1, 5},
                            StatementStarted{1, 2, "b"}};
    shell.engine->outcome = RunSummary{2, 1, false, true, 8};
    auto messages = shell.call("query_run", kRunArgs, timeline);
    std::vector<std::string> kinds;
    // The prefix "channel 9 " is ten characters long, so substr(10) starts at the JSON and its
    // event name is taken. Other entries are cut at their first space: "history ok" becomes
    // "history".
    for (const auto& message : messages)
        kinds.push_back(message.starts_with("channel 9 ")
                            ? nlohmann::json::parse(message.substr(10))["event"].get<std::string>()
                            : message.substr(0, message.find(' ')));
    // The record comes before the end message, so a page that reads the history on that message
    // finds the entry there. The open statement has no end message, so its record comes before the
    // reply.
    EXPECT_EQ(kinds, (std::vector<std::string>{"statementStarted", "history", "statementFinished",
                                               "statementStarted", "history", "resolve"}));
    EXPECT_EQ(messages[1], "history ok");
    EXPECT_EQ(messages[4], "history abandoned");
}

TEST(QueryRun, AnEndWithoutAStartWritesNoHistoryButStillReachesThePage) {
    FakeShell shell;
    // Index 4 was not started, so there is no SQL to record. The two messages are this event and
    // the reply.
    shell.engine->events = {StatementFinished{4, 1, 1}};
    shell.engine->outcome = RunSummary{1, 1, false, false, 1};
    EXPECT_EQ(shell.call("query_run", kRunArgs).size(), 2u);
    EXPECT_TRUE(shell.history->records.empty());
}

TEST(QueryRun, RefusedRunsAnswerWithTheErrorObjectAlone) {
    for (auto [error, reply] :
         {std::pair{IpcError::engine_not_running(),
                    R"(reject {"kind":"engineNotRunning","message":"The engine is not running."})"},
          std::pair{IpcError::busy(),
                    R"(reject {"kind":"busy","message":"A statement is already running."})"}}) {
        FakeShell shell;
        // A start is scripted although the run is refused, to show that neither a channel message
        // nor a history record comes of it.
        shell.engine->events = {StatementStarted{0, 1, "a"}};
        shell.engine->outcome = fail(error);
        EXPECT_EQ(shell.call("query_run", kRunArgs), std::vector<std::string>{reply});
        EXPECT_TRUE(shell.history->records.empty());
    }
}

TEST(QueryAbandon, AnswersWhetherTheRunWasFound) {
    FakeShell shell;
    // An unknown run id is an ordinary answer, false, not a rejection.
    EXPECT_EQ(shell.reply("query_abandon", {{"runId", "nobody"}}), "resolve false");
    shell.engine->registered_runs = {"run-1"};
    EXPECT_EQ(shell.reply("query_abandon", {{"runId", "run-1"}}), "resolve true");
}

}  // namespace
}  // namespace vorlane::ipc
