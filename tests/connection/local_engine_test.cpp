/*
 * Takes LocalEngine through start, failed attempts, time-outs, an unexpected exit, restart and
 * stop, with the double as the engine process. A test scripts the double, starts the engine and
 * compares the returned status, error text and log tail; the recorded statuses show what was
 * published on the way. Where timing could blur the result, it polls, repeats the probe, or lets
 * the engine act on a statement instead of a clock.
 */
#include "double_fixture.hpp"

#include "connection/connection_texts.hpp"
#include "query/query_event.hpp"

namespace vorlane::connection {
namespace {

using engine::EngineState;
using engine::EngineStatus;

TEST_F(DoubleEngineTest, ANormalStartShowsEveryStepAndEndsRunning) {
    make();
    // Before the first start the status equals a default-constructed one.
    EXPECT_EQ(engine->status(), engine::EngineStatus{});
    EXPECT_EQ(engine->audit_dir(), dir / "roaming" / "audit");

    const auto status = start();
    ASSERT_EQ(status.state, EngineState::Running) << status.error.value_or("");
    EXPECT_EQ(status.location, kEngineDouble.string());
    EXPECT_EQ(status.location_source, "settings");
    EXPECT_EQ(status.version, "0.9.1");
    ASSERT_TRUE(status.endpoint);
    // Only the start of the text is compared, since the port is not fixed; rfind with position 0
    // matches nowhere but at the beginning.
    EXPECT_EQ(status.endpoint->rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(status.data_folder, (dir / "engine").string());
    EXPECT_EQ(status.data_folder_source, "app data folder");
    EXPECT_FALSE(status.data_folder_note);
    EXPECT_FALSE(status.error);
    EXPECT_TRUE(status.log_tail.empty());

    // The recorder may lag behind the value start() returned, so the list is examined only once
    // its last entry equals that status.
    ASSERT_TRUE(testing::eventually([&] {
        auto statuses = seen_statuses();
        return !statuses.empty() && statuses.back() == status;
    }));
    const auto statuses = seen_statuses();
    EXPECT_EQ(statuses.front().state, EngineState::Starting);
    for (const auto& seen_status : statuses) {
        EXPECT_TRUE(seen_status.state == EngineState::Starting ||
                    seen_status.state == EngineState::Running);
    }

    // The handle serves statements on the engine it started.
    auto version = testing::run_on(runtime.executor(), engine->query_once("SHOW VERSION"));
    ASSERT_TRUE(version) << core::error_text(version.error());
    ASSERT_EQ(version->rows.size(), 1u);
    EXPECT_EQ(version->rows[0][0], "0.9.1");
    std::vector<std::string> events;
    auto summary =
        testing::run_on(runtime.executor(),
                        engine->run("run-1", "SELECT 1; SELECT 2",
                                    [&](query::QueryEvent&&) { events.push_back("event"); }, {}));
    ASSERT_TRUE(summary);
    // The text holds two statements, and both count.
    EXPECT_EQ(summary->completed, 2u);
    EXPECT_FALSE(events.empty());
    // The run has ended, so its id no longer names anything to abandon.
    EXPECT_FALSE(engine->abandon("run-1"));
}

TEST_F(DoubleEngineTest, FailureTexts) {
    make();
    // Runs one failing start on the current engine. The settings are rebuilt from defaults each
    // time, so the change made for one case does not reach the next.
    const auto failed_with = [&](const std::string& scenario_json,
                                 const std::function<void(core::Settings&)>& change = {}) {
        scenario_is(scenario_json);
        set_settings([&](core::Settings& s) {
            s = core::Settings{};
            s.engine_path = kEngineDouble.string();
            if (change)
                change(s);
        });
        const auto status = start();
        EXPECT_EQ(status.state, EngineState::Failed);
        return status;
    };
    const auto engine_text = kEngineDouble.string();

    auto status =
        failed_with("{}", [&](core::Settings& s) { s.engine_path = (dir / "none").string(); });
    EXPECT_EQ(status.error,
              "The engine path in settings does not point to a file: " + (dir / "none").string() +
                  ". Correct it in Settings, or clear it to search for vorlane "
                  "automatically.");

    status = failed_with(R"({"version":{"stdout":"hello 1.0\n"}})");
    EXPECT_EQ(
        status.error,
        engine_text + " does not look like vorlane. Its --version output was not recognised.");
    EXPECT_EQ(status.location, engine_text);

    // The engine took its copy of the limits in make(), so the shorter one needs a new engine. The
    // double hangs for 5000 ms, well past the 300 ms that the message gives as 0.3 seconds.
    limits.version_check = 300ms;
    make();
    status = failed_with(R"({"version":{"hang_ms":5000}})");
    EXPECT_EQ(status.error, engine_text + " --version did not answer within 0.3 seconds.");
}

TEST_F(DoubleEngineTest, ExitedWhileStartingOnEveryAttempt) {
    std::string lines;
    // Builds the JSON strings "boot 1" to "boot 45", with a comma before each but the first.
    for (int i = 1; i <= 45; ++i)
        lines += (i > 1 ? "," : "") + ("\"boot " + std::to_string(i) + "\"");
    // Five failing starts are more than the three attempts that one start() makes, so no attempt
    // succeeds.
    scenario_is(R"({"srv":{"startup_stderr":[)" + lines +
                R"(],"fail_first_starts":5,"fail_exit_code":3}})");
    make();
    const auto status = start();
    EXPECT_EQ(status.state, EngineState::Failed);
    EXPECT_EQ(status.error, "The engine exited while starting (exit code 3).");
    // The last attempt writes 45 boot lines and one line about the failure, 46 in all. The tail
    // keeps 40, so the first 6 drop out and it begins with "boot 7".
    ASSERT_EQ(status.log_tail.size(), 40u);
    EXPECT_EQ(status.log_tail.back(), "vorlane-engine-double: failing start 3 of 5");
    EXPECT_EQ(status.log_tail.front(), "boot 7");
    // The endpoint and version found on the way stay in the failed status.
    EXPECT_TRUE(status.endpoint);
    EXPECT_EQ(status.version, "0.9.1");
}

TEST_F(DoubleEngineTest, SucceedsOnTheThirdAttempt) {
    // Two failures use up the first two attempts and leave the third to succeed.
    scenario_is(R"({"srv":{"fail_first_starts":2}})");
    make();
    const auto status = start();
    ASSERT_EQ(status.state, EngineState::Running) << status.error.value_or("");
    auto version = testing::run_on(runtime.executor(), engine->query_once("SHOW VERSION"));
    EXPECT_TRUE(version);
    // Only the final state reached the channel after the data folder step: no failure in between.
    for (const auto& seen_status : seen_statuses())
        EXPECT_NE(seen_status.state, EngineState::Failed);
}

TEST_F(DoubleEngineTest, NotReadyInTime) {
    limits.readiness_attempt = 600ms;
    scenario_is(R"({"srv":{"never_listen":true,"startup_stderr":["waiting forever"]}})");
    make();
    const auto status = start();
    EXPECT_EQ(status.state, EngineState::Failed);
    ASSERT_TRUE(status.error);
    // The system's reason for the failed connection follows this text and can vary, so only the
    // beginning is compared.
    EXPECT_EQ(status.error->rfind("The engine did not become ready within 0.6 seconds. Last error: "
                                  "Could not connect to the engine: ",
                                  0),
              0u)
        << *status.error;
    // What the tail holds at a time-out is checked in the lifecycle's own tests, where the engine's
    // first line is known to be out before the deadline; here that would depend on speed.
}

TEST_F(DoubleEngineTest, ShowVersionWithTwoRowsIsNotReadiness) {
    limits.readiness_attempt = 600ms;
    // The scripted answer has the right column but two rows, and readiness accepts only an answer
    // that gives one version.
    scenario_is(R"({"statements":[{"sql":"SHOW VERSION","steps":[{"columns":["version"]},)"
                R"({"row":["1"]},{"row":["2"]}]}]})");
    // The plain probe could run out of time while the double is still starting and report a failed
    // connection; repeating it until this text appears makes the last error the one under test.
    make(probe_until(connection::texts::kUnexpectedShowVersion));
    const auto status = start();
    EXPECT_EQ(status.error,
              "The engine did not become ready within 0.6 seconds. Last error: SHOW "
              "VERSION returned an unexpected result.");
}

TEST_F(DoubleEngineTest, AHangingShowVersionIsBoundedByTheAttemptsDeadline) {
    limits.readiness_attempt = 600ms;
    // The statement is accepted but never answered, so the engine can be reached and only the
    // deadline ends the probe.
    scenario_is(R"({"statements":[{"sql":"SHOW VERSION","steps":[{"hang":true}]}]})");
    make(probe_until("SHOW VERSION did not answer in time."));
    const auto status = start();
    EXPECT_EQ(status.error,
              "The engine did not become ready within 0.6 seconds. Last error: SHOW "
              "VERSION did not answer in time.");
}

TEST_F(DoubleEngineTest, ShowVersionCellReplacesOrKeepsTheVersion) {
    scenario_is(R"({"statements":[{"sql":"SHOW VERSION","steps":[{"columns":["build","version"]},)"
                R"({"row":["x","2.0.0"]}]}]})");
    make();
    // The cell is found by its column name, not by position: "x" under "build" is passed over, and
    // 2.0.0 replaces the 0.9.1 that --version reported.
    EXPECT_EQ(start().version, "2.0.0");
    scenario_is(R"({"statements":[{"sql":"SHOW VERSION","steps":[{"columns":["version"]},)"
                R"({"row":[null]}]}]})");
    // The restarted double reads the new scenario. Its null cell gives no version, so the one from
    // --version stays.
    EXPECT_EQ(restart().version, "0.9.1");
}

TEST_F(DoubleEngineTest, AnUnexpectedExitIsReportedAndRunsFindNoEngine) {
    // The engine ends when told to, never on a timer that a slow start could outlast.
    scenario_is(R"({"statements":[{"sql":"SELECT crash","steps":[{"exit":7}]}]})");
    make();
    const auto running = start();
    ASSERT_EQ(running.state, EngineState::Running);
    // The double exits in the middle of this statement, so the query itself has to fail.
    EXPECT_FALSE(testing::run_on(runtime.executor(), engine->query_once("SELECT crash")));
    // The exit is noticed apart from the query, so the status may turn to Failed a little later.
    ASSERT_TRUE(testing::eventually([&] { return engine->status().state == EngineState::Failed; }));
    const auto failed = engine->status();
    EXPECT_EQ(failed.error, "The engine stopped unexpectedly (exit code 7).");
    // Nothing listens there any more, so the endpoint is cleared, while version and location still
    // tell which engine it was.
    EXPECT_FALSE(failed.endpoint);
    EXPECT_EQ(failed.version, running.version);
    EXPECT_EQ(failed.location, running.location);
    ASSERT_FALSE(failed.log_tail.empty());
    EXPECT_EQ(failed.log_tail.back(), "vorlane-engine-double: exiting mid-statement as scripted");
    // A run after the exit is refused with its own error and does not start the engine again.
    auto run = testing::run_on(runtime.executor(),
                               engine->run("r", "SELECT 1", [](query::QueryEvent&&) {}, {}));
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), core::IpcError::engine_not_running());
}

TEST_F(DoubleEngineTest, RestartWhileRunning) {
    make();
    const auto first = start();
    ASSERT_EQ(first.state, EngineState::Running);
    const auto second = restart();
    ASSERT_EQ(second.state, EngineState::Running);
    // The second engine has an endpoint of its own, which also shows that a new process serves the
    // query at the end.
    EXPECT_NE(first.endpoint, second.endpoint);
    std::this_thread::sleep_for(200ms);  // room for a wrong report from the first engine's monitor
    EXPECT_EQ(engine->status(), second);
    // The end of the first engine belongs to the restart and may not be published as a stop or a
    // failure.
    for (const auto& seen_status : seen_statuses()) {
        EXPECT_NE(seen_status.state, EngineState::Stopped);
        EXPECT_NE(seen_status.state, EngineState::Failed);
    }
    EXPECT_TRUE(testing::run_on(runtime.executor(), engine->query_once("SELECT 1")));
}

TEST_F(DoubleEngineTest, StopEndsTheEngineWithinItsBound) {
    make();
    ASSERT_EQ(start().state, EngineState::Running);
    stop();  // returns: the engine ended, or the bound passed
    // Stopping clears the whole status, version and location included, back to the state before
    // the first start.
    EXPECT_EQ(engine->status(), EngineStatus{});
    auto query = testing::run_on(runtime.executor(), engine->query_once("SELECT 1"));
    ASSERT_FALSE(query);
    EXPECT_EQ(query.error(), core::IpcError::engine_not_running());
    // With no engine left, another stop must still return and change nothing.
    stop();
    EXPECT_EQ(engine->status(), EngineStatus{});
}

TEST_F(DoubleEngineTest, OnTheRealLimits) {
    // Replaces the shortened limits from SetUp; this works only before make(), which copies them.
    limits = engine::EngineLimits{};
    make();
    const auto status = start();
    ASSERT_EQ(status.state, EngineState::Running) << status.error.value_or("");
    EXPECT_TRUE(testing::run_on(runtime.executor(), engine->query_once("SELECT 1")));
    EXPECT_EQ(restart().state, EngineState::Running);
    stop();
    EXPECT_EQ(engine->status(), EngineStatus{});
}

}  // namespace
}  // namespace vorlane::connection
