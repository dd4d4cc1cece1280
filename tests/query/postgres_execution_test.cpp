// Statement execution against a real PostgreSQL server: the same code the engine gets, with a
// server whose notices, errors and multi-statement responses are the genuine article.
#include "query/query_session.hpp"
#include "query/statement_execution.hpp"
#include "run_on.hpp"
#include "support/event_recorder.hpp"
#include "support/postgres_suite.hpp"

#include <gtest/gtest.h>

namespace vorlane::query {
namespace {

using testing::EventRecorder;
using testing::PostgresSuite;
using Events = std::vector<std::string>;

// Runs statements directly on a QuerySession, without the runner above it. Each helper waits for
// its result, so a test reads as a plain sequence, and a test that needs a second connection
// simply calls open again.
class PostgresExecution : public PostgresSuite {
  protected:
    QuerySession open() {
        auto session = vorlane::testing::run_on(runtime_, open_query_session(server_->port()));
        EXPECT_TRUE(session) << (session ? "" : session.error().message);
        return std::move(session).value();
    }

    // Gives the number of result rows over the whole text, or the error that ended it; everything
    // else reaches the recorder. Since run_on waits for the result, the local sink outlives the
    // statement.
    Result<std::uint64_t, StatementError> execute(QuerySession& session, std::string sql,
                                                  EventRecorder& recorder) {
        const ResultSink sink = recorder.sink();
        return vorlane::testing::run_on(runtime_,
                                        run_simple_query(session, std::move(sql), sink, {}));
    }

    async::Runtime runtime_{3, 1};
};

TEST_F(PostgresExecution, StreamsResultsInBatchesByRowsAndBytes) {
    struct Case {
        const char* sql;
        Events events;
        std::uint64_t rows;
    };
    // Both cells of a row count towards the byte limit: 524287 + 1 is 524288, so each of those
    // rows fills a batch alone. With 1000-byte cells, 500 rows hold only 500000 bytes, so there
    // the row count decides. Inserted rows are not result rows, which is why the INSERT of five
    // gives 0.
    const Case cases[] = {
        {"SELECT g FROM generate_series(1, 1200) g",
         {"columns g", "rows 500", "rows 500", "rows 200"},
         1200},
        {"SELECT repeat('x', 300000) AS big FROM generate_series(1, 3)",
         {"columns big", "rows 2", "rows 1"},
         3},
        {"SELECT repeat('x', 600000) AS big", {"columns big", "rows 1"}, 1},
        {"SELECT repeat('x', 524287) AS a, 'y' AS b FROM generate_series(1, 2)",
         {"columns a,b", "rows 1", "rows 1"},
         2},
        // A bulk result whose short last part comes after a pause is still read to its end.
        {"SELECT repeat('x', 1000) AS r FROM generate_series(1, 1000) UNION ALL "
         "SELECT 'last' FROM pg_sleep(0.3)",
         {"columns r", "rows 500", "rows 500", "rows 1"},
         1001},
        {"SELECT 1 AS a WHERE false", {"columns a"}, 0},
        {"CREATE TEMP TABLE t(a int); INSERT INTO t SELECT generate_series(1, 5)", {}, 0},
        // A new row description does not send the pending rows first.
        {"SELECT 1 AS a; SELECT 'x' AS b, 'y' AS c", {"columns a", "columns b,c", "rows 2"}, 2},
    };
    // All cases share one session, so rows or columns left behind by one case would show up in the
    // next.
    QuerySession session = open();
    for (const auto& c : cases) {
        EventRecorder recorder;
        const auto outcome = execute(session, c.sql, recorder);
        ASSERT_TRUE(outcome) << c.sql << ": " << outcome.error().message;
        EXPECT_EQ(*outcome, c.rows) << c.sql;
        EXPECT_EQ(recorder.events, c.events) << c.sql;
    }
}

TEST_F(PostgresExecution, KeepsNullApartFromEmptyTextAndCopiesCellsExactly) {
    QuerySession session = open();
    EventRecorder recorder;
    // The doubled backslash is for C++: the server receives \t inside E'' and turns it into a real
    // tab. The accented letters and the snowman take several bytes each, so a cell cut or
    // converted on the way would differ.
    const auto outcome = execute(
        session, "SELECT NULL::text AS n, ''::text AS e, 'ção ☃' AS u, E'a\\tb' AS t", recorder);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(recorder.batches.size(), 1u);
    const Row expected = {std::nullopt, std::string(), std::string("ção ☃"), std::string("a\tb")};
    EXPECT_EQ(recorder.batches[0][0], expected);
}

TEST_F(PostgresExecution, ReportsServerErrorsAndKeepsTheConnectionUsable) {
    QuerySession session = open();
    {
        EventRecorder recorder;
        // The server rejects the text while parsing it, before it describes any result, so the
        // recorder stays empty.
        const auto outcome = execute(session, "SELEC 1", recorder);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().severity, "ERROR");
        EXPECT_EQ(outcome.error().code, "42601");
        EXPECT_EQ(outcome.error().message, "syntax error at or near \"SELEC\"");
        EXPECT_FALSE(outcome.error().connection_lost);
        EXPECT_TRUE(recorder.events.empty());
    }
    {
        // The error comes after 700 rows: the first full batch went out, the rest is dropped, and
        // the statement after it in the same text never runs.
        EventRecorder recorder;
        // The divisor g - g depends on the row, so the division fails only when row 701 is
        // reached. A constant 1 / 0 could already be evaluated during planning, before any row was
        // sent. Of the 700 good rows, 500 go out and 200 are dropped.
        const auto outcome = execute(session,
                                     "SELECT CASE WHEN g > 700 THEN 1 / (g - g) ELSE g END AS v "
                                     "FROM generate_series(1, 1000) g; SELECT 2 AS never",
                                     recorder);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().code, "22012");
        EXPECT_EQ(recorder.events, (Events{"columns v", "rows 500"}));
    }
    EXPECT_FALSE(session.is_closed());
    // The same session is used again: after either error it has to be ready for the next
    // statement.
    EventRecorder recorder;
    EXPECT_TRUE(execute(session, "SELECT 1 AS ok", recorder));
    EXPECT_EQ(recorder.events, (Events{"columns ok", "rows 1"}));
}

TEST_F(PostgresExecution, SendsNoticesAfterRowsThroughTheNoticeRule) {
    QuerySession session = open();
    EventRecorder recorder;
    // The server raises all four notices before the SELECT produces its row, yet they are
    // delivered after it. By the rule, "second" shows only the added "B" and "third" is dropped as
    // a repeat. "plain" has no detail, so it passes and leaves the remembered text alone.
    const auto outcome = execute(session,
                                 "DO $$ BEGIN "
                                 "RAISE NOTICE 'first' USING DETAIL = 'A'; "
                                 "RAISE WARNING 'second' USING DETAIL = E'A\\n B', HINT = 'h'; "
                                 "RAISE NOTICE 'third' USING DETAIL = E'A\\n B'; "
                                 "RAISE NOTICE 'plain'; "
                                 "END $$; SELECT 1 AS a",
                                 recorder);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(recorder.events,
              (Events{"columns a", "rows 1", "notice NOTICE 00000 first [A]",
                      "notice WARNING 01000 second [B]", "notice NOTICE 00000 plain"}));

    // The remembered detail spans statements on one connection, and starts afresh on a new one.
    EventRecorder again;
    // "A\n B" is still the remembered detail, so this notice is a repeat and nothing is recorded.
    ASSERT_TRUE(
        execute(session, "DO $$ BEGIN RAISE NOTICE 'x' USING DETAIL = E'A\\n B'; END $$", again));
    EXPECT_TRUE(again.events.empty());
    QuerySession fresh = open();
    EventRecorder anew;
    ASSERT_TRUE(
        execute(fresh, "DO $$ BEGIN RAISE NOTICE 'x' USING DETAIL = E'A\\n B'; END $$", anew));
    EXPECT_EQ(anew.events, (Events{"notice NOTICE 00000 x [A\n B]"}));
}

TEST_F(PostgresExecution, ATextWithANulCharacterIsRefusedRatherThanCut) {
    // The wire carries a statement as a C string: sent as it is, everything after the NUL would
    // silently vanish (here the WHERE clause).
    QuerySession session = open();
    EventRecorder recorder;
    // The explicit length of 30 counts the NUL and the text after it: 17 characters, the NUL, then
    // 12 more. Built without a length, the string would end at the NUL and the test would prove
    // nothing.
    const auto outcome =
        execute(session, std::string("SELECT 'all' AS a\0 WHERE false", 30), recorder);
    ASSERT_FALSE(outcome);
    // Severity and code are empty because the refusal does not come from the server. The
    // connection is not lost either, as the statement run afterwards on the same session shows.
    EXPECT_EQ(outcome.error(),
              (StatementError{.severity = std::nullopt,
                              .code = std::nullopt,
                              .message = "Could not send the statement: it contains a NUL "
                                         "character, which the engine cannot receive.",
                              .connection_lost = false}));
    EXPECT_TRUE(recorder.events.empty());
    EventRecorder after;
    EXPECT_TRUE(execute(session, "SELECT 1 AS ok", after));
    EXPECT_EQ(after.events, (Events{"columns ok", "rows 1"}));
}

TEST_F(PostgresExecution, NoticesStillArriveWhenTheStatementFails) {
    QuerySession session = open();
    EventRecorder recorder;
    // Notices are held back until the rows are out, so a failure must not discard them. The error
    // itself is returned to the caller and is not among the recorded events.
    const auto outcome = execute(
        session, "DO $$ BEGIN RAISE NOTICE 'before'; RAISE EXCEPTION 'boom'; END $$", recorder);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "boom");
    EXPECT_EQ(outcome.error().code, "P0001");
    EXPECT_EQ(recorder.events, (Events{"notice NOTICE 00000 before"}));
}

TEST_F(PostgresExecution, ATerminatedBackendShowsAsClosedAndLosesItsConnection) {
    QuerySession session = open();
    EventRecorder recorder;
    ASSERT_TRUE(execute(session, "SELECT 1 AS a", recorder));
    EXPECT_FALSE(session.is_closed());
    // The backend is found by its application name, so this test keeps just one session open.
    ASSERT_TRUE(terminate_backend(server_->query_value(
        "SELECT pid FROM pg_stat_activity WHERE application_name = 'vorlane-workbench'")));
    // The server says why before it closes; both are read without a statement being sent.
    EXPECT_TRUE(session.is_closed());
    EventRecorder after;
    const auto outcome = execute(session, "SELECT 1", after);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().connection_lost);
    // A failed connection is reported without a severity, which sets it apart from an error the
    // server sent for a statement.
    EXPECT_FALSE(outcome.error().severity.has_value());
}

TEST_F(PostgresExecution, ColumnsComeAtOnceBeforeAFailureAndBeforeASlowFirstRow) {
    QuerySession session = open();
    {
        EventRecorder recorder;
        const auto outcome =
            execute(session, "SELECT 1 / (g - g) AS v FROM generate_series(1, 3) g", recorder);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().code, "22012");
        EXPECT_EQ(recorder.events, (Events{"columns v"}));
    }
    // While the statement still sleeps before its first row, its columns are already with the
    // sink; the sink then has it cancelled from another connection. (The server sends what it has
    // buffered when it raises a notice, so the description is on the wire before the sleep.)
    EventRecorder created;
    // A function in pg_temp belongs to the session that made it, so the slow statement has to run
    // on this same session.
    ASSERT_TRUE(execute(session,
                        "CREATE FUNCTION pg_temp.slow_first() RETURNS int AS $$ BEGIN "
                        "RAISE NOTICE 'waiting'; PERFORM pg_sleep(60); RETURN 1; END $$ "
                        "LANGUAGE plpgsql",
                        created));
    EventRecorder recorder;
    std::string still_running;
    const ResultSink sink = [&](ResultEvent&& event) {
        recorder.record(std::move(event));
        // The event is recorded first, so a size of 1 means the first event, the columns, has just
        // arrived. The cancel is sent once, from inside the sink, and its query matches only a
        // statement that is still active.
        if (recorder.events.size() == 1)
            still_running = server_->query_value(
                "SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE application_name = "
                "'vorlane-workbench' AND state = 'active' AND query LIKE '%slow_first() AS s%'");
    };
    const auto outcome = vorlane::testing::run_on(
        runtime_,
        run_simple_query(session, "SELECT pg_temp.slow_first() AS s, 1 AS one", sink, {}));
    // "t" proves that the statement was still running when its columns arrived. Had they come only
    // with the first row, there would have been nothing left to cancel.
    EXPECT_EQ(still_running, "t");
    ASSERT_FALSE(outcome);
    // A cancelled statement ends as an ordinary server error: the notice raised before the sleep
    // is still delivered, and the session stays open.
    EXPECT_EQ(outcome.error().code, "57014");
    EXPECT_EQ(recorder.events, (Events{"columns s,one", "notice NOTICE 00000 waiting"}));
    EXPECT_FALSE(session.is_closed());
}

TEST_F(PostgresExecution, PgVariablesInTheEnvironmentLeaveTheConnectionUnchanged) {
    // These are variables the PostgreSQL client library reads by itself. Most of the values would
    // redirect, alter or break the connection if they were used, such as port 1 or a service that
    // does not exist.
    const std::pair<const char*, const char*> variables[] = {
        {"PGHOSTADDR", "127.0.0.2"},
        {"PGTARGETSESSIONATTRS", "read-write"},
        {"PGCHANNELBINDING", "require"},
        {"PGSERVICE", "no-such-service"},
        {"PGUSER", "postgres"},
        {"PGDATABASE", "postgres"},
        {"PGAPPNAME", "other"},
        {"PGOPTIONS", "-c search_path=elsewhere"},
        {"PGCLIENTENCODING", "LATIN1"},
        {"PGSSLMODE", "require"},
        {"PGPORT", "1"},
        {"PGCONNECT_TIMEOUT", "1"},
    };
    // Asks the server what it sees, so the check covers the settings in force and not just the
    // ones that were requested.
    const char* const check =
        "SELECT current_user, current_database(), current_setting('application_name'), "
        "host(inet_server_addr()), current_setting('client_encoding'), "
        "current_setting('search_path')";
    const Row expected = {
        std::string("vorlane"),   std::string("vorlane"), std::string("vorlane-workbench"),
        std::string("127.0.0.1"), std::string("UTF8"),    std::string("\"$user\", public")};
    for (const auto& [name, value] : variables) {
        ::setenv(name, value, 1);
        // Only one variable is set at a time, so a failure names its cause. It is removed before
        // the first assertion, which could otherwise leave the test with the variable still set
        // for those that follow.
        auto session = vorlane::testing::run_on(runtime_, open_query_session(server_->port()));
        ::unsetenv(name);
        ASSERT_TRUE(session) << name << ": " << session.error().message;
        const auto seen = vorlane::testing::run_on(runtime_, collect_query(*session, check));
        ASSERT_TRUE(seen) << name;
        ASSERT_EQ(seen->rows.size(), 1u) << name;
        EXPECT_EQ(seen->rows[0], expected) << name;
    }
}

TEST_F(PostgresExecution, CollectQueryKeepsTheLastColumnsAndEveryRow) {
    QuerySession session = open();
    const auto collected = vorlane::testing::run_on(
        runtime_,
        collect_query(
            session,
            "DO $$ BEGIN RAISE NOTICE 'n'; END $$; SELECT 1 AS a; SELECT 2 AS b, NULL AS c"));
    ASSERT_TRUE(collected);
    EXPECT_EQ(collected->columns, (std::vector<std::string>{"b", "c"}));
    // Rows of all statements are kept, but only the last columns. The row from the first SELECT
    // has one cell beside two column names, so a row's length need not match the columns.
    EXPECT_EQ(collected->rows,
              (std::vector<Row>{{std::string("1")}, {std::string("2"), std::nullopt}}));
    ASSERT_EQ(collected->notices.size(), 1u);
    EXPECT_EQ(collected->notices[0].message, "n");

    // After an error the caller gets only the error, not a partial collection.
    const auto failed =
        vorlane::testing::run_on(runtime_, collect_query(session, "SELECT * FROM missing_table"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "42P01");
}

}  // namespace
}  // namespace vorlane::query
