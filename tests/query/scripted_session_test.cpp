// The session over a real socket against a scripted server: the exact bytes written, what the
// reader makes of the replies, and a clean failure wherever the I/O breaks off.
#include "async/notify.hpp"
#include "query/query_texts.hpp"
#include "query/statement_execution.hpp"
#include "query/wire/frontend_message.hpp"
#include "run_on.hpp"
#include "support/backend_bytes.hpp"
#include "support/event_recorder.hpp"
#include "support/scripted_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>

namespace vorlane::query {
namespace {

using B = testing::BackendBytes;
using testing::EventRecorder;
using testing::ScriptedServer;
using testing::ScriptStep;
using Kind = ScriptStep::Kind;
using Events = std::vector<std::string>;

// Long enough that the scripted reply, not the clock, decides how a connect ends.
const std::chrono::milliseconds kLimit{30000};

// What every connection writes first, whatever the environment says.
std::string expected_startup() {
    return wire::startup_message({{"user", "vorlane"},
                                  {"database", "vorlane"},
                                  {"application_name", "vorlane-workbench"},
                                  {"client_encoding", "UTF8"}});
}

// The server's side of a start-up, with a notice on the way as the protocol allows at any time.
std::vector<ScriptStep> accepted() {
    // Three steps, numbered 0 to 2, and the start-up is complete only with the ready message in
    // the last. Other tests count on this number: the cut test derives its last connect step from
    // it, and the hold test inserts at a fixed position after it.
    return {{Kind::client_writes, expected_startup()},
            {Kind::server_sends,
             B::authentication(0) +
                 B::report('N', {{'S', "NOTICE"}, {'C', "00000"}, {'M', "starting up"}}) +
                 B::parameter("server_version", "15") + B::message('K', std::string(8, '\1'))},
            {Kind::server_sends, B::ready()}};
}

// Both lists are taken by value, so a shared script passed in here stays as it was.
std::vector<ScriptStep> with(std::vector<ScriptStep> steps, std::vector<ScriptStep> more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Steps 0 to 2 are the start-up, 3 is the query, 4 the description, 5 the rows with their
// completion, and 6 the ready message. Keeping the last three apart lets a test break off or hold
// between them.
const std::vector<ScriptStep> kThreeRows =
    with(accepted(), {{Kind::client_writes, wire::query_message("SELECT a")},
                      {Kind::server_sends, B::row_description({"a"})},
                      {Kind::server_sends, B::data_row({"1"}) + B::data_row({std::nullopt}) +
                                               B::data_row({"3"}) + B::complete("SELECT 3")},
                      {Kind::server_sends, B::ready()}});

// Sessions are locals of the test bodies, so they are destroyed before the runtime they were
// opened on, which belongs to the fixture.
class ScriptedSession : public ::testing::Test {
  protected:
    Result<QuerySession, StatementError> connect(const ScriptedServer& server) {
        return vorlane::testing::run_on(runtime_, connect_engine(server.port(), kLimit));
    }
    // Runs a statement to its end with an empty pace, so nothing holds back the reads. The call
    // returns only with the result, which is why callers can pass a temporary sink.
    Result<std::uint64_t, StatementError> execute(QuerySession& session, std::string sql,
                                                  const ResultSink& sink) {
        return vorlane::testing::run_on(runtime_,
                                        run_simple_query(session, std::move(sql), sink, {}));
    }

    async::Runtime runtime_{3, 1};
};

TEST_F(ScriptedSession, WritesOnlyItsOwnParametersWhateverThePgVariablesSay) {
    // These are variables that libpq reads when it connects. One that got through would either
    // change the start-up bytes, as PGUSER would, or send the connection elsewhere or make it
    // demand more of the server, as PGHOSTADDR and PGSSLMODE would.
    const std::pair<const char*, const char*> variables[] = {
        {"PGHOSTADDR", "127.0.0.2"},     {"PGTARGETSESSIONATTRS", "read-write"},
        {"PGCHANNELBINDING", "require"}, {"PGSERVICE", "no-such-service"},
        {"PGUSER", "someone"},           {"PGDATABASE", "elsewhere"},
        {"PGAPPNAME", "other"},          {"PGSSLMODE", "require"},
        {"PGGSSENCMODE", "require"},     {"PGOPTIONS", "-c search_path=x"},
        {"PGCLIENTENCODING", "LATIN1"},  {"PGPASSWORD", "secret"},
    };
    for (const auto& [name, value] : variables)
        ::setenv(name, value, 1);
    // Replayed one byte at a time, so every message also arrives in pieces.
    ScriptedServer server(kThreeRows, std::nullopt, true);
    auto session = connect(server);
    // Cleared before the first ASSERT, which returns from the test on failure and would leave the
    // variables set for the tests that follow.
    for (const auto& [name, value] : variables)
        ::unsetenv(name);
    ASSERT_TRUE(session) << session.error().message;
    EventRecorder recorder;
    const auto rows = execute(*session, "SELECT a", recorder.sink());
    ASSERT_TRUE(rows) << rows.error().message;
    EXPECT_EQ(*rows, 3u);
    EXPECT_EQ(recorder.events, (Events{"columns a", "rows 3"}));
    // The middle row must come back as a null cell, not as an empty string.
    EXPECT_EQ(recorder.batches[0],
              (std::vector<Row>{{std::string("1")}, {std::nullopt}, {std::string("3")}}));
    EXPECT_FALSE(session->is_closed());
    // The server compares what it receives with the script, so an empty report is what proves the
    // start-up and query bytes were exact.
    EXPECT_EQ(server.mismatches(), "");
}

TEST_F(ScriptedSession, FailingTheIoAtEachStepFailsCleanlyAndMarksTheSessionClosed) {
    // With three start-up steps this is 2: cuts 0 to 2 must fail inside connect, and cuts 3 to 6
    // must let it succeed and fail the statement instead.
    const std::size_t last_connect_step = accepted().size() - 1;
    for (std::size_t cut = 0; cut < kThreeRows.size(); ++cut) {
        SCOPED_TRACE("cut at step " + std::to_string(cut));
        ScriptedServer server(kThreeRows, cut);
        auto session = connect(server);
        if (cut <= last_connect_step) {
            ASSERT_FALSE(session);
            EXPECT_TRUE(session.error().message.starts_with("Could not connect to the engine: "))
                << session.error().message;
            EXPECT_TRUE(session.error().connection_lost);
            // Severity and code come from an error report sent by the server, and a connection
            // that merely breaks off brings none.
            EXPECT_FALSE(session.error().severity || session.error().code);
            continue;
        }
        ASSERT_TRUE(session) << session.error().message;
        EventRecorder recorder;
        const auto rows = execute(*session, "SELECT a", recorder.sink());
        // Even a cut at step 6 fails the statement, although the rows and their completion belong
        // to step 5: only the ready message ends a statement. A cut at step 3 comes before the
        // description, so the loop below also accepts a recorder with no events.
        ASSERT_FALSE(rows);
        EXPECT_TRUE(rows.error().connection_lost) << rows.error().message;
        EXPECT_FALSE(rows.error().severity || rows.error().code);
        // Rows of a statement that did not end are never sent.
        for (const auto& event : recorder.events)
            EXPECT_EQ(event, "columns a");
        EXPECT_TRUE(session->is_closed());
    }
}

TEST_F(ScriptedSession, ColumnsArriveBeforeAnyRowAndBeforeAFailure) {
    {
        // The server holds after the description: the columns are already with the sink.
        auto script = kThreeRows;
        // Position 5 lies between the description in step 4 and the rows in step 5. Adding or
        // removing a start-up step would move the hold to the wrong place.
        script.insert(script.begin() + 5, {Kind::hold, ""});
        ScriptedServer server(script);
        auto session = connect(server);
        ASSERT_TRUE(session);
        // Carries a copy of the events from the thread that runs the sink to the test thread,
        // which therefore does not read the recorder while the statement may still be writing to
        // it.
        std::promise<Events> at_columns;
        EventRecorder recorder;
        const ResultSink sink = [&](ResultEvent&& event) {
            recorder.record(std::move(event));
            // Only the first event fulfils the promise, because a second set_value would throw
            // when the rows arrive.
            if (recorder.events.size() == 1)
                at_columns.set_value(recorder.events);
        };
        // start_on returns while the statement is still running, so the sink and the pace are
        // named locals that live until its result has been collected.
        const ReadPace unpaced;
        auto running = vorlane::testing::start_on(
            runtime_, run_simple_query(*session, "SELECT a", sink, unpaced));
        // The server is still holding at this point, so the future becomes ready only if the
        // columns are passed on without waiting for a row. Releasing the server first would prove
        // nothing about the order.
        EXPECT_EQ(at_columns.get_future().get(), (Events{"columns a"}));
        server.release();
        const auto rows = running.get();
        ASSERT_TRUE(rows);
        EXPECT_EQ(recorder.events, (Events{"columns a", "rows 3"}));
    }
    {
        // Described, then failed: the columns stay sent, the connection stays usable.
        const auto script =
            with(accepted(),
                 {{Kind::client_writes, wire::query_message("SELECT fails")},
                  {Kind::server_sends, B::row_description({"v"}) + B::data_row({"1"}) +
                                           B::error("22012", "division by zero") + B::ready()},
                  {Kind::client_writes, wire::query_message("SELECT 1")},
                  {Kind::server_sends, B::row_description({"ok"}) + B::data_row({"1"}) +
                                           B::complete("SELECT 1") + B::ready()}});
        ScriptedServer server(script);
        auto session = connect(server);
        ASSERT_TRUE(session);
        EventRecorder failed;
        const auto outcome = execute(*session, "SELECT fails", failed.sink());
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), (StatementError{.severity = "ERROR",
                                                   .code = "22012",
                                                   .message = "division by zero",
                                                   .connection_lost = false}));
        // The row read before the error was still waiting in an unfilled batch, and the failure
        // drops it, so the columns are all that the sink saw.
        EXPECT_EQ(failed.events, (Events{"columns v"}));
        EXPECT_FALSE(session->is_closed());
        EventRecorder after;
        // This works only if the failed statement read its reply through to the ready message.
        // Anything left over would be taken as the start of this reply.
        EXPECT_TRUE(execute(*session, "SELECT 1", after.sink()));
        EXPECT_EQ(after.events, (Events{"columns ok", "rows 1"}));
        EXPECT_EQ(server.mismatches(), "");
    }
}

TEST_F(ScriptedSession, AfterAFailureTheRestIsReadWithoutWaitingOnThePage) {
    // Enough follows the error that it takes many reads: settings the server reports, then the end.
    std::string rest;
    // 64 values of 16 KiB make 1 MiB between the error and the ready message, so a session that
    // waited for the page between reads would have many chances to do so.
    for (int i = 0; i < 64; ++i)
        rest += B::parameter("filler", std::string(16 * 1024, 'x'));
    ScriptedServer server(with(
        accepted(),
        {{Kind::client_writes, wire::query_message("SELECT fails")},
         {Kind::server_sends, B::row_description({"v"}) + B::data_row({"1"}) +
                                  B::error("22012", "division by zero") + rest + B::ready()}}));
    auto session = connect(server);
    ASSERT_TRUE(session);

    // A page that takes nothing more once the columns have reached it, until the test ends.
    std::atomic<bool> page_stalled{false};
    // Written by the coroutine on the runtime and read by the polling loop on the test thread,
    // hence atomic, like the flag above.
    std::atomic<int> waited_on_page{0};
    async::Notify page_catches_up;
    EventRecorder recorder;
    // The flag is raised before the columns are recorded and then stays up whatever events follow,
    // so any later wait on the pace counts.
    const ResultSink sink = [&](ResultEvent&& event) {
        page_stalled = page_stalled || std::holds_alternative<ResultColumns>(event);
        recorder.record(std::move(event));
    };
    // Passes straight through until the columns have arrived. After that a caller is first counted
    // and then suspended until the notify, so the test can see the wait while it is still going
    // on.
    const ReadPace pace = [&]() -> boost::asio::awaitable<void> {
        if (page_stalled) {
            ++waited_on_page;
            co_await page_catches_up.notified();
        }
    };
    auto running = vorlane::testing::start_on(
        runtime_, run_simple_query(*session, "SELECT fails", sink, pace));
    const auto give_up = std::chrono::steady_clock::now() + vorlane::testing::hang_limit;
    // Ends on the first of three things: the statement finishes, it waits on the page, or the time
    // runs out. The 5 ms wait on the future paces the loop, so its body is empty.
    while (running.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           waited_on_page == 0 && std::chrono::steady_clock::now() < give_up) {
    }
    // ADD_FAILURE notes the failure but lets the test go on, since the coroutine must be woken
    // before running.get() can return. The flag is lowered before the notify so that the next pace
    // call does not suspend it again.
    if (waited_on_page != 0) {
        ADD_FAILURE() << "the failed statement still waited on the page";
        page_stalled = false;
        page_catches_up.notify_one();
    }
    const auto outcome = running.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "division by zero");
    EXPECT_EQ(recorder.events, (Events{"columns v"}));
    EXPECT_FALSE(session->is_closed());
}

TEST_F(ScriptedSession, StartupRefusalsReadAsConnectFailures) {
    struct Case {
        const char* name;
        std::string reply;
        std::string message;
    };
    // In turn: a request for authentication that the workbench cannot answer, a refusal whose text
    // is passed on after the prefix, and a row where an authentication reply belongs.
    const Case cases[] = {
        {"a password", B::authentication(10),
         "Could not connect to the engine: the engine asks for a password, and the workbench "
         "connects without one"},
        {"a refusal", B::report('E', {{'S', "FATAL"}, {'C', "28000"}, {'M', "no entry"}}),
         "Could not connect to the engine: no entry"},
        {"nonsense", B::data_row({"1"}),
         "Could not connect to the engine: the engine answered with a message that could not be "
         "read"},
    };
    for (const auto& c : cases) {
        ScriptedServer server(
            {{Kind::client_writes, expected_startup()}, {Kind::server_sends, c.reply}});
        const auto session = connect(server);
        ASSERT_FALSE(session) << c.name;
        // The refusal carries FATAL and 28000, yet neither is kept: while connecting, only the
        // server's message text survives, and every case counts as a lost connection.
        EXPECT_EQ(session.error(), (StatementError{.severity = std::nullopt,
                                                   .code = std::nullopt,
                                                   .message = c.message,
                                                   .connection_lost = true}))
            << c.name;
    }
}

TEST_F(ScriptedSession, AnUnreadableMessageOrACopyClosesTheConnection) {
    // The first reply breaks off after a good description, with a message type the reader does not
    // know. The second is the server's call for COPY data, which the session does not supply.
    // Neither ends with a ready message, so the session closes instead of staying open for another
    // statement.
    const std::pair<std::string, std::string> cases[] = {
        {B::row_description({"a"}) + B::message('?', "x"), texts::kUnreadableMessage},
        {B::message('G', std::string(3, '\0')), texts::kCopyUnsupported},
    };
    for (const auto& [reply, message] : cases) {
        ScriptedServer server(with(accepted(), {{Kind::client_writes, wire::query_message("Q")},
                                                {Kind::server_sends, reply}}));
        auto session = connect(server);
        ASSERT_TRUE(session);
        EventRecorder recorder;
        const auto outcome = execute(*session, "Q", recorder.sink());
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().message, message);
        EXPECT_TRUE(outcome.error().connection_lost);
        EXPECT_TRUE(session->is_closed());
    }
}

TEST_F(ScriptedSession, AConnectionTheServerEndsWhileIdleShowsAsClosed) {
    // After the statement the server reports a fatal end and closes, as on a shutdown.
    auto script = kThreeRows;
    script.push_back({Kind::server_sends,
                      B::report('E', {{'S', "FATAL"}, {'C', "57P01"}, {'M', "terminating"}})});
    // A cut one past the last step lets the whole script play, the fatal report included, before
    // the connection ends.
    ScriptedServer server(script, script.size());
    auto session = connect(server);
    ASSERT_TRUE(session);
    EventRecorder recorder;
    ASSERT_TRUE(execute(*session, "SELECT a", recorder.sink()));
    // No call is in progress that could return the closure, so the test polls until the session
    // has noticed it by itself, for at most 30 seconds.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!session->is_closed() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(session->is_closed());
    EventRecorder after;
    // A statement on a closed session must come back as an error marked as a lost connection, not
    // hang or throw.
    const auto outcome = execute(*session, "SELECT a", after.sink());
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().connection_lost);
}

}  // namespace
}  // namespace vorlane::query
