// Statement runs against the engine double: scripted batches, cells, errors, notices, engine log
// lines, sleeping statements and closed connections.
#include "core/log_tail.hpp"
#include "engine_double.hpp"
#include "query/statement_runner.hpp"
#include "run_on.hpp"
#include "support/query_event_recorder.hpp"

#include <gtest/gtest.h>

#include <future>

namespace vorlane::query {
namespace {

using testing::QueryEventRecorder;
using vorlane::testing::DoubleServer;
using Events = std::vector<std::string>;

// The double's script, keyed by statement text, with the steps in the order they are played. Texts
// such as SELECT 1 are not listed but tests expect them to succeed, so the double also answers
// those. The cell sizes sit around the batch limit of 524288 bytes that the expected events below
// show: one cell of exactly that size, one above it, and one that needs a second row to pass it.
const char* const kScenario = R"({"statements": [
  {"sql": "SELECT batches", "steps": [{"columns": ["a"]}, {"rows": 1200}]},
  {"sql": "SELECT cells300k", "steps": [{"columns": ["big"]}, {"rows": 3, "cell_bytes": 300000}]},
  {"sql": "SELECT cells600k", "steps": [{"columns": ["big"]}, {"rows": 2, "cell_bytes": 600000}]},
  {"sql": "SELECT exact", "steps": [{"columns": ["big"]}, {"rows": 1, "cell_bytes": 524288},
                                    {"row": ["z"]}]},
  {"sql": "SELECT nulls", "steps": [{"columns": ["n", "e"]}, {"row": [null, ""]}]},
  {"sql": "SELECT fail700", "steps": [{"columns": ["a"]}, {"rows": 700},
      {"notice": "careful", "severity": "WARNING", "code": "01000"},
      {"error": "boom", "code": "XX000"}]},
  {"sql": "SELECT n1", "steps": [{"notice": "first", "detail": "A"}, {"columns": ["a"]},
                                 {"row": ["1"]}]},
  {"sql": "SELECT n2", "steps": [{"notice": "second", "detail": "A\n B"}, {"columns": ["a"]},
                                 {"row": ["2"]}]},
  {"sql": "SELECT n3", "steps": [{"notice": "third", "detail": "A\n B"}, {"complete": "OK"}]},
  {"sql": "SELECT logs", "steps": [{"stderr": "one"}, {"stderr": "two"},
                                   {"columns": ["a"]}, {"row": ["1"]}]},
  {"sql": "SELECT sleepy", "steps": [{"stderr": "sleepy asleep"}, {"sleep_ms": 60000}]},
  {"sql": "SELECT closing", "steps": [{"columns": ["a"]}, {"rows": 3}, {"close": true}]},
  {"sql": "SELECT described_fail", "steps": [{"columns": ["v"]},
                                             {"error": "failed late", "code": "XX000"}]},
  {"sql": "SELECT slow_first", "steps": [{"columns": ["s"]}, {"sleep_ms": 60000}, {"rows": 1}]}
]})";

// Joins three parts: the double plays the script, output_ collects its standard error, and runner_
// gets the double's port and that same tail, which is how printed lines turn into engineLog
// events. Members are destroyed in reverse order, so the runner and the runtime go before the
// double they talk to.
class EngineDoubleRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // Standard error is read line by line into a LogTail, as the engine handle does with the
        // real engine.
        engine_ = std::make_unique<DoubleServer>(
            std::string(kScenario), std::filesystem::path(),
            [output = output_](const std::string& line) { output->push_line(line); }, false);
        ASSERT_TRUE(engine_->ready());
    }

    // Waits until `count` of the double's standard-error lines containing `text` have been read.
    // The bound is only there so a broken double cannot hang the test; a loaded machine may be
    // slow to read the pipe.
    bool wait_for_lines(const std::string& text, std::size_t count = 1) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The count covers all lines since the double started, not since this call. A test that
        // waits for a second connection must therefore ask for a count of 2.
        while (engine_->lines_containing(text) < count) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Opens the interface connection and waits until the double's "connection opened" line has
    // been read, so that line cannot land in a later statement's engineLog.
    void warm_up() {
        // A failing ASSERT in here leaves only this helper; the calling test carries on. Tests
        // that compare complete event lists call this first, while others filter with without_log.
        QueryEventRecorder recorder;
        ASSERT_TRUE(run("SELECT 1", recorder));
        ASSERT_TRUE(wait_for_lines("opened"));
    }

    // The events without engineLog, whose timing against the double's own log lines varies.
    static Events without_log(const Events& events) {
        Events kept;
        for (const auto& event : events)
            if (!event.starts_with("log "))
                kept.push_back(event);
        return kept;
    }

    // Blocks until the run has ended. A failing statement still gives a value here, with the
    // failure in summary->failed and in the events, so a plain ASSERT_TRUE(run(...)) shows only
    // that the run was carried out, not that its statements succeeded.
    Result<RunSummary, core::IpcError> run(const std::string& sql, QueryEventRecorder& recorder) {
        return vorlane::testing::run_on(runtime_, runner_.run("run", sql, recorder.sink()));
    }

    std::shared_ptr<core::LogTail> output_ = std::make_shared<core::LogTail>();
    std::unique_ptr<DoubleServer> engine_;
    async::Runtime runtime_{3, 1};
    // The lambda reads engine_ when it is called, not when runner_ is built. That matters because
    // engine_ is still null until SetUp has run.
    StatementRunner runner_{[this]() -> std::optional<engine::RunningEngine> {
        return engine::RunningEngine{engine_->port(), output_};
    }};
};

TEST_F(EngineDoubleRun, BatchesByRowCountAndCellBytes) {
    struct Case {
        const char* sql;
        Events events;
    };
    // 1200 rows split by count into 500, 500 and 200. With cells of 300000 bytes the second row
    // brings the batch to 600000, past 524288, so two rows go together and the third alone. A cell
    // of exactly 524288 bytes already fills a batch, which leaves "z" for the next one.
    const Case cases[] = {
        {"SELECT batches", {"columns 0 a", "rows 0 500", "rows 0 500", "rows 0 200"}},
        {"SELECT cells300k", {"columns 0 big", "rows 0 2", "rows 0 1"}},
        {"SELECT cells600k", {"columns 0 big", "rows 0 1", "rows 0 1"}},
        {"SELECT exact", {"columns 0 big", "rows 0 1", "rows 0 1"}},
    };
    // The lists are compared with any log events still in them, so the line about the new
    // connection has to be read before the first case.
    warm_up();
    for (const auto& c : cases) {
        QueryEventRecorder recorder;
        const auto summary = run(c.sql, recorder);
        ASSERT_TRUE(summary) << c.sql;
        EXPECT_EQ(summary->completed, 1u) << c.sql;
        Events events = recorder.events();
        // Guards the erase and pop_back below, which need at least one event each.
        ASSERT_GE(events.size(), 2u) << c.sql;
        events.erase(events.begin());  // statementStarted
        events.pop_back();             // statementFinished
        EXPECT_EQ(events, c.events) << c.sql;
    }
}

TEST_F(EngineDoubleRun, CellsArriveWholeWithNullApartFromEmpty) {
    QueryEventRecorder recorder;
    ASSERT_TRUE(run("SELECT cells600k; SELECT nulls", recorder));
    EXPECT_EQ(without_log(recorder.events()).back(), "finished 1 rows=1");
    const auto big = recorder.rows_of(0);
    // Each row travelled in a batch of its own, and rows_of puts the batches of one statement back
    // together.
    ASSERT_EQ(big.size(), 2u);
    // A cell larger than the batch limit is neither cut nor split; the limit only decides when a
    // batch is sent.
    EXPECT_EQ(big[0][0], std::string(600000, 'x'));
    EXPECT_EQ(recorder.rows_of(1), (std::vector<Row>{Row{std::nullopt, std::string()}}));
}

TEST_F(EngineDoubleRun, AnErrorAfter700RowsKeepsOnlyTheFullBatch) {
    warm_up();
    QueryEventRecorder recorder;
    const auto summary = run("SELECT fail700; SELECT batches", recorder);
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->failed);
    EXPECT_EQ(summary->completed, 0u);
    // Of the 700 rows, 500 had filled a batch and were sent; the other 200 were still pending and
    // are dropped. The notice is still delivered, ahead of the failure. There is no "started 1/2",
    // because a failure ends the run.
    EXPECT_EQ(recorder.events(),
              (Events{"started 0/2 SELECT fail700", "columns 0 a", "rows 0 500",
                      "notice 0 WARNING 01000 careful", "failed 0 ERROR XX000 boom lost=0"}));
}

TEST_F(EngineDoubleRun, NoticesAcrossStatementsAndEngineLogLines) {
    warm_up();
    QueryEventRecorder recorder;
    // The double prints its two lines before it sends the columns; hold the statement there
    // until they have been read from the pipe, so the run finds them however slow the reader.
    recorder.on_event = [&](const QueryEvent& event) {
        // Index 3 is SELECT logs, the only statement that prints. Waiting for "two" is enough,
        // since "one" was printed before it.
        if (auto* columns = std::get_if<ColumnsEvent>(&event); columns && columns->index == 3) {
            EXPECT_TRUE(wait_for_lines("two"));
        }
    };
    ASSERT_TRUE(run("SELECT n1; SELECT n2; SELECT n3; SELECT logs", recorder));
    // The detail "A" is remembered from n1, so "A\n B" in n2 shows only its addition, "B". The
    // notice of n3 repeats that detail and is dropped, leaving just its start and end. Log lines
    // come after the rows, gathered in one event.
    EXPECT_EQ(
        recorder.events(),
        (Events{"started 0/4 SELECT n1", "columns 0 a", "rows 0 1",
                "notice 0 NOTICE 00000 first [A]", "finished 0 rows=1", "started 1/4 SELECT n2",
                "columns 1 a", "rows 1 1", "notice 1 NOTICE 00000 second [B]", "finished 1 rows=1",
                "started 2/4 SELECT n3", "finished 2 rows=0", "started 3/4 SELECT logs",
                "columns 3 a", "rows 3 1", "log 3 one|two", "finished 3 rows=1"}));
}

TEST_F(EngineDoubleRun, AbandoningASleepingStatementDropsItsConnection) {
    warm_up();
    // Fixes the starting count, so that a second "opened" line below can only come from the new
    // connection.
    ASSERT_EQ(engine_->lines_containing("opened"), 1u);

    QueryEventRecorder recorder;
    std::promise<void> started;
    recorder.on_event = [&](const QueryEvent& event) {
        // A promise can be set only once. That holds here because the run is abandoned in its
        // first statement and the second one never starts.
        if (std::holds_alternative<StatementStarted>(event))
            started.set_value();
    };
    // start_on returns while the run is still going, which leaves this thread free to abandon it.
    // The recorder must stay alive until finished.get() returns.
    auto finished = vorlane::testing::start_on(
        runtime_, runner_.run("sleepy", "SELECT sleepy; SELECT 2", recorder.sink()));
    started.get_future().wait();
    // Abandon only once the double is asleep inside the statement.
    ASSERT_TRUE(wait_for_lines("sleepy asleep"));
    EXPECT_TRUE(runner_.abandon("sleepy"));
    const auto summary = finished.get();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->abandoned);
    EXPECT_EQ(summary->completed, 0u);
    // An abandoned statement gets neither a "finished" nor a "failed" event; the abandonment shows
    // only in the summary. What the engine printed until then is still delivered.
    EXPECT_EQ(recorder.events(), (Events{"started 0/2 SELECT sleepy", "log 0 sleepy asleep"}));

    QueryEventRecorder after;
    ASSERT_TRUE(run("SELECT 1", after));
    EXPECT_TRUE(wait_for_lines("opened", 2));
    // The wait above accepts two or more connections; this check rules out a third.
    EXPECT_EQ(engine_->lines_containing("opened"), 2u);
}

TEST_F(EngineDoubleRun, ColumnsComeAtOnceBeforeAFailureAndBeforeASlowFirstRow) {
    {
        QueryEventRecorder recorder;
        const auto summary = run("SELECT described_fail; SELECT 1", recorder);
        ASSERT_TRUE(summary);
        EXPECT_TRUE(summary->failed);
        // The description was followed by an error and no row at all, yet the columns were passed
        // on first.
        EXPECT_EQ(without_log(recorder.events()),
                  (Events{"started 0/2 SELECT described_fail", "columns 0 v",
                          "failed 0 ERROR XX000 failed late lost=0"}));
    }
    // The statement sleeps after its description: the columns are with the sink while it sleeps,
    // and the run is then abandoned.
    QueryEventRecorder recorder;
    std::promise<void> described;
    recorder.on_event = [&](const QueryEvent& event) {
        if (std::holds_alternative<ColumnsEvent>(event))
            described.set_value();
    };
    auto finished = vorlane::testing::start_on(
        runtime_, runner_.run("slow", "SELECT slow_first", recorder.sink()));
    // If the columns were held back until the first row, this wait would last the full 60 seconds
    // of the sleep.
    described.get_future().wait();
    EXPECT_TRUE(runner_.abandon("slow"));
    const auto summary = finished.get();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->abandoned);
    EXPECT_EQ(without_log(recorder.events()),
              (Events{"started 0/1 SELECT slow_first", "columns 0 s"}));
}

TEST_F(EngineDoubleRun, AConnectionClosedMidStatementIsReplacedByTheNextRun) {
    QueryEventRecorder recorder;
    const auto summary = run("SELECT closing; SELECT 2", recorder);
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->failed);
    const Events events = without_log(recorder.events());
    // The three rows sent before the close never filled a batch, so they are dropped and only the
    // start, the columns and the failure remain.
    ASSERT_EQ(events.size(), 3u) << ::testing::PrintToString(events);
    EXPECT_EQ(events[1], "columns 0 a");
    // The dashes stand for a missing severity and code: the double closed without sending an
    // error, so there are none to report. The wording in between is left open.
    EXPECT_TRUE(events[2].starts_with("failed 0 - - ")) << events[2];
    EXPECT_TRUE(events[2].ends_with(" lost=1")) << events[2];

    QueryEventRecorder after;
    const auto next = run("SELECT 1 AS one", after);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->completed, 1u);
    EXPECT_TRUE(wait_for_lines("opened", 2));
    EXPECT_EQ(engine_->lines_containing("opened"), 2u);
}

}  // namespace
}  // namespace vorlane::query
