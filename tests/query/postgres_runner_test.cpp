// Statement runs against a real PostgreSQL server standing in for the engine's endpoint.
#include "query/statement_runner.hpp"
#include "run_on.hpp"
#include "support/postgres_suite.hpp"
#include "support/query_event_recorder.hpp"

#include <gtest/gtest.h>

#include <future>

namespace vorlane::query {
namespace {

using testing::PostgresSuite;
using testing::QueryEventRecorder;
using Events = std::vector<std::string>;
using core::IpcError;

// Covers whole runs through StatementRunner: splitting, numbering, abandoning and reconnecting.
// The tests steer it through port_, engine_running_ and output_, which take the place of the
// engine's state.
class PostgresRunner : public PostgresSuite {
  protected:
    void SetUp() override {
        PostgresSuite::SetUp();
        // server_ can still be null after the base SetUp, in which case the port stays 0.
        if (server_)
            port_ = server_->port();
    }

    // The id is what abandon refers to. An IpcError means the run was refused, while a statement
    // that fails is reported in the summary and the events.
    Result<RunSummary, IpcError> run(const std::string& id, const std::string& sql,
                                     QueryEventRecorder& recorder) {
        return vorlane::testing::run_on(runtime_, runner_.run(id, sql, recorder.sink()));
    }

    // The backend process id that the interface connection uses now; the statement asking for it
    // must succeed.
    std::string backend_pid() {
        // This is itself a run, so it opens a connection if none is left and cannot be used while
        // another run is active. Tests compare its results: the same id means the connection was
        // kept, a different one that it was replaced.
        QueryEventRecorder recorder;
        const auto summary = run("pid", "SELECT pg_backend_pid()", recorder);
        EXPECT_TRUE(summary && summary->completed == 1)
            << ::testing::PrintToString(recorder.events());
        const auto rows = recorder.rows_of(0);
        return rows.size() == 1 && rows[0][0] ? *rows[0][0] : "none";
    }

    std::uint16_t port_ = 0;
    std::shared_ptr<core::LogTail> output_ = std::make_shared<core::LogTail>();
    bool engine_running_ = true;
    async::Runtime runtime_{3, 1};
    // port_ and engine_running_ are read at each call, so a test can change them halfway through
    // and the next run sees the new values.
    StatementRunner runner_{[this]() -> std::optional<engine::RunningEngine> {
        if (!engine_running_)
            return std::nullopt;
        return engine::RunningEngine{port_, output_};
    }};
};

TEST_F(PostgresRunner, RunsEachStatementAndStopsAtTheFirstFailure) {
    QueryEventRecorder recorder;
    // Lines the engine prints while a statement runs come after its rows; lines printed before
    // the statement's mark do not.
    recorder.on_event = [&](const QueryEvent& event) {
        // This line is pushed while the start is being reported and is missing from every expected
        // list, so the mark is set only after that event.
        if (std::holds_alternative<StatementStarted>(event))
            output_->push_line("before the mark");
        if (auto* columns = std::get_if<ColumnsEvent>(&event); columns && columns->index == 1)
            output_->push_line("during 1");
    };
    const auto summary = run("r1",
                             "SELECT 1 AS a; DO $$ BEGIN RAISE NOTICE 'hi'; END $$; "
                             "SELECT g AS b FROM generate_series(1, 3) g",
                             recorder);
    // The splitter does not know dollar quotes: the DO block is cut in two, and its first half
    // fails on the server.
    ASSERT_TRUE(summary);
    // The elapsed time is copied from the result itself, so the comparison covers every other
    // field. The four statements are the first SELECT, the two halves of the DO block and the last
    // SELECT.
    EXPECT_EQ(*summary, (RunSummary{.statements = 4,
                                    .completed = 1,
                                    .failed = true,
                                    .abandoned = false,
                                    .elapsed_ms = summary->elapsed_ms}));
    EXPECT_EQ(recorder.events(), (Events{
                                     "started 0/4 SELECT 1 AS a",
                                     "columns 0 a",
                                     "rows 0 1",
                                     "finished 0 rows=1",
                                     "started 1/4 DO $$ BEGIN RAISE NOTICE 'hi'",
                                     "failed 1 ERROR 42601 unterminated dollar-quoted string at or "
                                     "near \"$$ BEGIN RAISE NOTICE 'hi'\" lost=0",
                                 }));

    // The same connection runs on after a server error.
    const std::string pid = backend_pid();
    QueryEventRecorder second;
    second.on_event = recorder.on_event;
    const auto next =
        run("r2", "SELECT 1 AS a; SELECT g AS b FROM generate_series(1, 3) g; SELEC 3", second);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, (RunSummary{.statements = 3,
                                 .completed = 2,
                                 .failed = true,
                                 .abandoned = false,
                                 .elapsed_ms = next->elapsed_ms}));
    EXPECT_EQ(second.events(),
              (Events{"started 0/3 SELECT 1 AS a", "columns 0 a", "rows 0 1", "finished 0 rows=1",
                      "started 1/3 SELECT g AS b FROM generate_series(1, 3) g", "columns 1 b",
                      "rows 1 3", "log 1 during 1", "finished 1 rows=3", "started 2/3 SELEC 3",
                      "failed 2 ERROR 42601 syntax error at or near \"SELEC\" lost=0"}));
    // Both runs ended in a server error, and still the backend is the same one.
    EXPECT_EQ(backend_pid(), pid);
}

TEST_F(PostgresRunner, NoticesFollowTheirRowsAndTheRuleSpansStatements) {
    QueryEventRecorder recorder;
    // The function body is in ordinary single quotes, which the splitter does respect: the
    // semicolons inside it do not cut it, and the text gives four statements.
    const auto summary = run("n",
                             "CREATE FUNCTION say(m text, d text) RETURNS int LANGUAGE plpgsql AS "
                             "'BEGIN RAISE WARNING ''%'', m USING DETAIL = d; RETURN 1; END'; "
                             "SELECT say('one', 'A') AS x; SELECT say('two', E'A\\n B') AS y; "
                             "SELECT say('three', E'A\\n B') AS z",
                             recorder);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->completed, 4u);
    const Events events = recorder.events();
    // Skips the start and end of CREATE FUNCTION, which has neither columns nor rows.
    const Events tail(events.begin() + 2, events.end());
    // "A" is shown whole, "A\n B" then shows only "B", and the third notice repeats the second and
    // is dropped. Each notice comes between the rows of its statement and its end.
    EXPECT_EQ(tail, (Events{"started 1/4 SELECT say('one', 'A') AS x", "columns 1 x", "rows 1 1",
                            "notice 1 WARNING 01000 one [A]", "finished 1 rows=1",
                            "started 2/4 SELECT say('two', E'A\\n B') AS y", "columns 2 y",
                            "rows 2 1", "notice 2 WARNING 01000 two [B]", "finished 2 rows=1",
                            "started 3/4 SELECT say('three', E'A\\n B') AS z", "columns 3 z",
                            "rows 3 1", "finished 3 rows=1"}));
}

TEST_F(PostgresRunner, AbandonEndsASleepingStatementAndTheNextRunReconnects) {
    const std::string pid_before = backend_pid();
    QueryEventRecorder recorder;
    std::promise<void> started;
    recorder.on_event = [&](const QueryEvent& event) {
        // Waits for statement 1, the sleeping one, so that statement 0 has already finished. The
        // index check also keeps the promise from being set twice.
        if (auto* s = std::get_if<StatementStarted>(&event); s && s->index == 1)
            started.set_value();
    };
    auto finished = vorlane::testing::start_on(
        runtime_,
        runner_.run("sleepy", "SELECT 1; SELECT pg_sleep(60); SELECT 3", recorder.sink()));
    started.get_future().wait();

    // Meanwhile: a second run is refused without a trace, and a one-shot query has its own line.
    QueryEventRecorder refused;
    const auto busy = run("other", "SELECT 1", refused);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(), IpcError::busy());
    EXPECT_TRUE(refused.events().empty());
    // Only the id of the active run can be abandoned; the refused run was never registered.
    EXPECT_FALSE(runner_.abandon("other"));
    const auto once = vorlane::testing::run_on(runtime_, runner_.query_once("SELECT 'alone' AS v"));
    ASSERT_TRUE(once);
    EXPECT_EQ(once->rows, (std::vector<Row>{{std::string("alone")}}));
    // The session is in use by the sleeping run, so it is not idle and is left alone.
    EXPECT_FALSE(runner_.close_idle_session());

    EXPECT_TRUE(runner_.abandon("sleepy"));
    const auto summary = finished.get();
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, (RunSummary{.statements = 3,
                                    .completed = 1,
                                    .failed = false,
                                    .abandoned = true,
                                    .elapsed_ms = summary->elapsed_ms}));
    // Shows that the 60-second sleep was cut short and not waited out.
    EXPECT_LT(summary->elapsed_ms, 60000u);
    // The abandoned statement has a start but no end, and the third never starts. "?column?" is
    // the name PostgreSQL gives to an expression without an alias.
    EXPECT_EQ(recorder.events(), (Events{"started 0/3 SELECT 1", "columns 0 ?column?", "rows 0 1",
                                         "finished 0 rows=1", "started 1/3 SELECT pg_sleep(60)"}));
    // Once the run has ended, its id is no longer known.
    EXPECT_FALSE(runner_.abandon("sleepy"));
    EXPECT_NE(backend_pid(), pid_before);
}

TEST_F(PostgresRunner, AbandonBetweenStatementsAndAfterTheLastOne) {
    {
        // Signalled while statement 0 reports its end: statement 1 starts and ends as abandoned.
        QueryEventRecorder recorder;
        recorder.on_event = [&](const QueryEvent& event) {
            if (auto* f = std::get_if<StatementFinished>(&event); f && f->index == 0) {
                // The call comes from inside the sink, in the middle of the run, so abandon may
                // only signal: waiting for the run to end here would block for good.
                EXPECT_TRUE(runner_.abandon("between"));
            }
        };
        const auto summary =
            run("between", "SELECT 1 AS a; SELECT pg_sleep(5); SELECT 3", recorder);
        ASSERT_TRUE(summary);
        EXPECT_TRUE(summary->abandoned);
        EXPECT_EQ(summary->completed, 1u);
        EXPECT_EQ(recorder.events().back(), "started 1/3 SELECT pg_sleep(5)");
    }
    {
        // Signalled after the last statement's wait: the run ends normally.
        QueryEventRecorder recorder;
        recorder.on_event = [&](const QueryEvent& event) {
            if (std::holds_alternative<StatementFinished>(event)) {
                // The run is still registered at this point, so the call returns true although no
                // statement is left for it to stop.
                EXPECT_TRUE(runner_.abandon("late"));
            }
        };
        const auto summary = run("late", "SELECT 1", recorder);
        ASSERT_TRUE(summary);
        EXPECT_FALSE(summary->abandoned);
        EXPECT_EQ(summary->completed, 1u);
    }
}

TEST_F(PostgresRunner, RefusalsLostConnectionsAndEmptyTexts) {
    {
        QueryEventRecorder recorder;
        // Comments and a lone semicolon give no statements, so the run succeeds with zero counts
        // and sends no events.
        const auto empty = run("e", "  -- nothing\n /* at all */ ;", recorder);
        ASSERT_TRUE(empty);
        EXPECT_EQ(*empty, (RunSummary{.elapsed_ms = empty->elapsed_ms}));
        EXPECT_TRUE(recorder.events().empty());
    }
    {
        // The kept connection was closed between runs: replaced without an error.
        const std::string pid = backend_pid();
        ASSERT_TRUE(terminate_backend(pid));
        // backend_pid also checks that its own statement succeeded, so this shows both the
        // replacement and that the run did not notice it.
        EXPECT_NE(backend_pid(), pid);
    }
    {
        // Closed during a statement: the server says why, the run fails, and the next run
        // reconnects.
        const std::string pid = backend_pid();
        QueryEventRecorder recorder;
        // The backend ends itself. Its columns were already sent, and unlike a silent close the
        // failure carries the server's own severity and code.
        const auto summary =
            run("killed", "SELECT pg_terminate_backend(pg_backend_pid()); SELECT 2", recorder);
        ASSERT_TRUE(summary);
        EXPECT_TRUE(summary->failed);
        const Events events = recorder.events();
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[1], "columns 0 pg_terminate_backend");
        EXPECT_TRUE(events[2].starts_with("failed 0 FATAL 57P01 terminating connection"))
            << events[2];
        EXPECT_NE(backend_pid(), pid);
    }
    {
        // COPY would leave the connection in a sub-protocol we do not speak: the statement fails
        // and the connection is replaced instead of hanging.
        const std::string pid = backend_pid();
        QueryEventRecorder recorder;
        const auto summary = run("copy", "COPY (SELECT 1) TO STDOUT", recorder);
        ASSERT_TRUE(summary);
        EXPECT_TRUE(summary->failed);
        // The message is not the server's, hence the dashes. The connection is reported as lost
        // because it is given up on purpose.
        EXPECT_EQ(recorder.events().back(),
                  "failed 0 - - COPY statements are not supported here. lost=1");
        EXPECT_NE(backend_pid(), pid);
    }
    {
        const auto failed =
            vorlane::testing::run_on(runtime_, runner_.query_once("SELECT * FROM nowhere"));
        ASSERT_FALSE(failed);
        // A one-shot query has no events, so the server's message becomes the text of the error.
        EXPECT_EQ(failed.error(), IpcError::query("relation \"nowhere\" does not exist"));
    }
    // Closing the idle session ends its connection: the next run has a backend of its own.
    const std::string kept = backend_pid();
    EXPECT_TRUE(runner_.close_idle_session());
    EXPECT_NE(backend_pid(), kept);
    // The call above has just left a working connection behind. The run is refused all the same,
    // so the engine's state counts even when a connection is at hand.
    engine_running_ = false;
    QueryEventRecorder recorder;
    const auto refused = run("x", "SELECT 1", recorder);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), IpcError::engine_not_running());
    EXPECT_TRUE(recorder.events().empty());
    const auto once = vorlane::testing::run_on(runtime_, runner_.query_once("SELECT 1"));
    ASSERT_FALSE(once);
    EXPECT_EQ(once.error(), IpcError::engine_not_running());
}

TEST_F(PostgresRunner, UnreachableEngineFailsTheFirstStatementOnly) {
    // Shows that the server itself answers, so the failures below come from the changed port
    // alone.
    server_->query_value("SELECT 1");
    port_ = 1;  // nothing listens on a privileged port here
    QueryEventRecorder recorder;
    // Printed before the run begins, so it must not appear as a log event; the exact count of two
    // events below checks this.
    output_->push_line("noise");
    const auto summary = run("u", "SELECT 1; SELECT 2", recorder);
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->failed);
    EXPECT_EQ(summary->completed, 0u);
    const Events events = recorder.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "started 0/2 SELECT 1");
    // Only the start of the message is fixed, since the reason after it comes from the failed
    // connection attempt. The second statement is never started.
    EXPECT_TRUE(events[1].starts_with("failed 0 - - Could not connect to the engine: "))
        << events[1];
    EXPECT_TRUE(events[1].ends_with(" lost=1"));

    const auto once = vorlane::testing::run_on(runtime_, runner_.query_once("SELECT 1"));
    ASSERT_FALSE(once);
    // The same failure reaches a one-shot query as an error of kind Query, unlike the refusal
    // given when no engine is running.
    EXPECT_EQ(once.error().kind(), IpcError::Kind::Query);
    EXPECT_TRUE(once.error().text().starts_with("Could not connect to the engine: "));
}

}  // namespace
}  // namespace vorlane::query
