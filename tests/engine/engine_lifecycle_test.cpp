/*
 * Runs the engine's whole life, from start through crash and restart to stop, with shell scripts
 * in place of the real binary. A start finds the engine, asks for its version, settles the data
 * folder, then launches the server and probes it until it is ready, publishing a status along the
 * way. The tests compare the status returned by start, the current one and the recorded sequence,
 * and use files in a temporary folder to see what the scripts did. Limits must be set before make,
 * which copies them, while settings may change between starts.
 */
#include "engine/engine_lifecycle.hpp"

#include "test_support.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <mutex>

namespace vorlane::engine {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// A stand-in engine: a shell script. In server mode it marks itself ready by creating
// "<folder>/port-<port>", which the fake probe looks for, so no wire protocol is needed here.
constexpr const char* kVersionPart =
    "#!/bin/sh\n"
    "DIR=$(dirname \"$0\")\n"
    "if [ \"$1\" = --version ]; then echo 'vorlane 1.0'; exit 0; fi\n"
    "echo $$ >> \"$DIR/pids\"\n";

class EngineLifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Generous: they only bound how long a broken case takes, on a machine that may be busy.
        limits.version_check = 10s;
        limits.readiness_attempt = 10s;
        limits.probe_pause = 10ms;
        limits.stop_wait = 2s;
    }

    // Builds the lifecycle with the engine script's server part.
    void make(const std::string& server_part, const std::string& version_part = kVersionPart) {
        // The version part comes first because it must answer --version and exit before any server
        // code runs.
        testing::write_file(engine, version_part + server_part, true);
        LifecycleConfig config;
        config.data_folders = {dir / "default", std::nullopt, DataFolderSource::HomeFolder};
        config.limits = limits;
        // The settings are fetched through this callback and not copied, so a test can change them
        // after make and the next start sees the change.
        config.settings = [this] {
            std::lock_guard lock(settings_mutex);
            return settings;
        };
        // An empty environment leaves the path in settings as the only way to find an engine.
        config.discovery = [] { return DiscoveryEnvironment{}; };
        config.probe =
            [this](std::uint16_t port, std::chrono::milliseconds,
                   Clock::time_point) -> boost::asio::awaitable<Result<std::string, ProbeFailure>> {
            if (std::filesystem::exists(dir / ("port-" + std::to_string(port))))
                co_return probe_version;
            // When asked, a probe answers only once the engine has spoken, so the time-out case
            // never races the engine's first line.
            while (wait_until_spoken && !std::filesystem::exists(dir / "spoke")) {
                // Waiting on a timer suspends the coroutine and leaves the runtime's thread free.
                // The loop itself has no time limit and ends only when the file appears.
                boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, 10ms);
                co_await pause.async_wait(boost::asio::use_awaitable);
            }
            co_return fail(ProbeFailure{"not listening"});
        };
        config.close_idle_session = [this] { ++idle_closes; };
        auto created = EngineLifecycle::create(runtime.executor(), std::move(config));
        ASSERT_TRUE(created);
        lifecycle = std::move(*created);
        // Subscribing before any start lets the recorder see the first start from its Starting
        // status onwards.
        recorder.emplace(runtime.executor(), lifecycle->subscribe());
    }

    std::vector<EngineStatus> seen_statuses() { return recorder->seen(); }

    EngineStatus start() { return testing::run_on(runtime.executor(), lifecycle->start()); }
    void stop() { testing::run_on(runtime.executor(), lifecycle->stop()); }

    // Each server launch adds one line with its shell's process id. The --version run exits before
    // that line, so the count equals the number of server launches.
    std::vector<pid_t> engine_pids() {
        std::ifstream in(dir / "pids");
        std::vector<pid_t> pids;
        for (pid_t pid; in >> pid;)
            pids.push_back(pid);
        return pids;
    }

    // Declared first and so destroyed last, after the lifecycle and the recorder that use its
    // executor. Further down, engine needs dir and settings needs engine, so their order matters
    // too.
    async::Runtime runtime{3, 1};
    TempFolder dir;
    std::filesystem::path engine = dir / "vorlane";
    EngineLimits limits;
    std::mutex settings_mutex;
    core::EnginePaths settings{engine.string(), std::nullopt, std::nullopt};
    // While this is empty, the status keeps the version from the --version output, 1.0. A
    // non-empty value such as 2.5 replaces it.
    std::string probe_version;
    bool wait_until_spoken = false;
    // Atomic because the lifecycle's callback adds to it while the test thread reads it.
    std::atomic<int> idle_closes{0};
    std::unique_ptr<EngineLifecycle> lifecycle;
    std::optional<testing::WatchRecorder<EngineStatus>> recorder;
};

constexpr const char* kServes = "touch \"$DIR/port-$5\"\nexec sleep 30\n";

TEST_F(EngineLifecycleTest, ANormalStartFillsEveryFieldStepByStep) {
    make(kServes);
    EXPECT_EQ(lifecycle->status(), EngineStatus{});
    const auto status = start();
    ASSERT_EQ(status.state, EngineState::Running) << status.error.value_or("");
    EXPECT_EQ(status.location, engine.string());
    EXPECT_EQ(status.location_source, "settings");
    EXPECT_EQ(status.version, "1.0");
    ASSERT_TRUE(status.endpoint);
    // rfind with position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(status.endpoint->rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(status.data_folder, (dir / "default").string());
    EXPECT_EQ(status.data_folder_source, "app data folder");
    EXPECT_FALSE(status.data_folder_note);
    EXPECT_FALSE(status.error);
    EXPECT_EQ(lifecycle->status(), status);

    // The shared cells must agree with the status: running holds the port behind the endpoint, and
    // info holds the data folder.
    const auto running = lifecycle->shared()->running.get();
    ASSERT_TRUE(running);
    EXPECT_EQ(*status.endpoint, "127.0.0.1:" + std::to_string(running->port));
    const auto info = lifecycle->shared()->info.get();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->data_folder, dir / "default");

    // The recorder receives statuses on its own time, so the last one may arrive after start has
    // returned.
    ASSERT_TRUE(testing::eventually([&] {
        auto statuses = seen_statuses();
        return !statuses.empty() && statuses.back() == status;
    }));
    // What the channel showed grows field by field and never says stopped.
    const auto statuses = seen_statuses();
    EXPECT_EQ(statuses.front().state, EngineState::Starting);
    for (std::size_t i = 1; i < statuses.size(); ++i) {
        EXPECT_NE(statuses[i].state, EngineState::Stopped);
        // Once a field has been shown, later statuses must repeat the same value. A field that is
        // still empty is not compared.
        if (statuses[i - 1].location) {
            EXPECT_EQ(statuses[i].location, statuses[i - 1].location);
        }
        if (statuses[i - 1].version) {
            EXPECT_EQ(statuses[i].version, statuses[i - 1].version);
        }
    }
}

TEST_F(EngineLifecycleTest, EnvironmentFileAndVersionCellReachTheEngine) {
    // The arguments are saved before the port file is created, so the file is complete by the time
    // a probe can succeed.
    make("echo \"$@\" > \"$DIR/args\"\n" + std::string(kServes));
    settings.env_file = "/some/file.env";
    probe_version = "2.5";
    const auto status = start();
    ASSERT_EQ(status.state, EngineState::Running);
    EXPECT_EQ(status.version, "2.5");
    std::ifstream in(dir / "args");
    std::string args;
    std::getline(in, args);
    EXPECT_EQ(args, "srv --pgsrv.address 127.0.0.1 --pgsrv.port " +
                        std::to_string(lifecycle->shared()->running.get()->port) + " --approot " +
                        (dir / "default").string() +
                        " --pgsrv.debug.enable --env.file /some/file.env");
}

TEST_F(EngineLifecycleTest, FailuresBeforeAChildKeepEarlierFields) {
    make(kServes);
    settings.engine_path = (dir / "missing").string();
    auto status = start();
    EXPECT_EQ(status.state, EngineState::Failed);
    EXPECT_EQ(status.error, "The engine path in settings does not point to a file: " +
                                (dir / "missing").string() +
                                ". Correct it in Settings, or clear it to search for vorlane "
                                "automatically.");
    // The search itself failed, so there is no location to show.
    EXPECT_FALSE(status.location);
    EXPECT_TRUE(status.log_tail.empty());

    // With the engine path mended, the start gets past the search and the version check and fails
    // at the data folder. Location and version therefore stay filled in while data_folder is
    // empty.
    settings.engine_path = engine.string();
    settings.approot = "relative";
    status = start();
    EXPECT_EQ(status.state, EngineState::Failed);
    EXPECT_EQ(status.location, engine.string());
    EXPECT_EQ(status.version, "1.0");
    EXPECT_FALSE(status.data_folder);
    EXPECT_EQ(
        status.error,
        "The engine data folder in settings is not a full path: relative. Give a full path in "
        "Settings, or clear it to use the default folder.");
    // Neither start got as far as launching a server.
    EXPECT_TRUE(engine_pids().empty());
}

TEST_F(EngineLifecycleTest, VersionCheckFailures) {
    // Replaces the version part too, so the script prints hello even when asked for --version.
    make("", "#!/bin/sh\necho hello\n");
    auto status = start();
    EXPECT_EQ(status.state, EngineState::Failed);
    EXPECT_EQ(
        status.error,
        engine.string() + " does not look like vorlane. Its --version output was not recognised.");
    EXPECT_EQ(status.location, engine.string());
    EXPECT_TRUE(status.log_tail.empty());
}

TEST_F(EngineLifecycleTest, VersionCheckTimesOut) {
    // Must come before make, which copies the limits. The 200 ms appear as 0.2 in the message.
    limits.version_check = 200ms;
    make("", "#!/bin/sh\nexec sleep 30\n");
    const auto status = start();
    EXPECT_EQ(status.state, EngineState::Failed);
    EXPECT_EQ(status.error, engine.string() + " --version did not answer within 0.2 seconds.");
}

// Prints 50 numbered lines and exits with 3.
constexpr const char* kExitsWhileStarting =
    "i=1; while [ $i -le 50 ]; do echo \"line $i\" >&2; i=$((i+1)); done\nexit 3\n";

TEST_F(EngineLifecycleTest, ExitingOnEveryAttemptFailsWithTheLastFortyLines) {
    make(kExitsWhileStarting);
    const auto status = start();
    EXPECT_EQ(status.state, EngineState::Failed);
    EXPECT_EQ(status.error, "The engine exited while starting (exit code 3).");
    ASSERT_EQ(status.log_tail.size(), 40u);
    EXPECT_EQ(status.log_tail.front(), "line 11");
    EXPECT_EQ(status.log_tail.back(), "line 50");
    // An exit while starting is tried again, up to the default of three launches. The endpoint
    // stays in the failed status, but the shared cells are left empty.
    EXPECT_EQ(engine_pids().size(), 3u);
    EXPECT_TRUE(status.endpoint);
    EXPECT_FALSE(lifecycle->shared()->running.get());
    EXPECT_FALSE(lifecycle->shared()->info.get());
}

TEST_F(EngineLifecycleTest, SucceedsOnTheThirdAttempt) {
    // The script has already added its own line to pids, so the count is 1, 2 and then 3: the
    // first two launches exit with 4 and the third serves.
    make("n=$(wc -l < \"$DIR/pids\")\nif [ \"$n\" -lt 3 ]; then exit 4; fi\n" +
         std::string(kServes));
    const auto status = start();
    ASSERT_EQ(status.state, EngineState::Running) << status.error.value_or("");
    const auto pids = engine_pids();
    ASSERT_EQ(pids.size(), 3u);
    EXPECT_EQ(*status.endpoint,
              "127.0.0.1:" + std::to_string(lifecycle->shared()->running.get()->port));
    EXPECT_TRUE(testing::process_alive(pids[2]));
}

TEST_F(EngineLifecycleTest, NotReadyInTimeKillsTheChild) {
    limits.readiness_attempt = 400ms;
    // The probe now holds back its failure until the script has created spoke, which happens after
    // its line is printed. That makes both the last error and the log tail predictable.
    wait_until_spoken = true;
    make("echo waiting >&2\ntouch \"$DIR/spoke\"\nexec sleep 30\n");
    const auto status = start();
    EXPECT_EQ(status.state, EngineState::Failed);
    EXPECT_EQ(status.error,
              "The engine did not become ready within 0.4 seconds. Last error: not listening");
    EXPECT_EQ(status.log_tail, std::vector<std::string>{"waiting"});
    // Running out of time is not tried again, unlike an early exit, so there is one launch and its
    // process must be ended.
    ASSERT_EQ(engine_pids().size(), 1u);
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(engine_pids()[0]); }));
}

TEST_F(EngineLifecycleTest, RealLimitsNameTheirValues) {
    // Drops the values from SetUp so that the checks see the defaults.
    limits = EngineLimits{};
    EXPECT_EQ(limits.version_check, 10s);
    EXPECT_EQ(limits.readiness_attempt, 15s);
    EXPECT_EQ(limits.spawn_attempts, 3);
    EXPECT_EQ(limits.failure_tail_lines, 40u);
    make(kExitsWhileStarting);  // fails on its own long before any real limit
    EXPECT_EQ(start().error, "The engine exited while starting (exit code 3).");
}

TEST_F(EngineLifecycleTest, AnUnexpectedExitIsReportedAsFailed) {
    // The script reports ready at once and then waits for the crash file, so the test decides when
    // it exits. The shell stays in charge, without exec, to return code 5.
    make(
        "touch \"$DIR/port-$5\"\necho 'about to crash' >&2\nwhile [ ! -f \"$DIR/crash\" ]; do "
        "sleep 0.02; done\nexit 5\n");
    const auto running = start();
    ASSERT_EQ(running.state, EngineState::Running);
    testing::write_file(dir / "crash", "");
    ASSERT_TRUE(
        testing::eventually([&] { return lifecycle->status().state == EngineState::Failed; }));
    const auto failed = lifecycle->status();
    EXPECT_EQ(failed.error, "The engine stopped unexpectedly (exit code 5).");
    // Only what described the live engine is cleared. Location, version and data folder stay as
    // they were while it ran.
    EXPECT_FALSE(failed.endpoint);
    EXPECT_EQ(failed.location, running.location);
    EXPECT_EQ(failed.version, running.version);
    EXPECT_EQ(failed.data_folder, running.data_folder);
    EXPECT_EQ(failed.log_tail, std::vector<std::string>{"about to crash"});
    EXPECT_FALSE(lifecycle->shared()->running.get());
    EXPECT_TRUE(lifecycle->shared()->info.get());  // MCP servers may still start
}

TEST_F(EngineLifecycleTest, RestartReplacesTheEngineWithoutStoppedOrFailed) {
    make(kServes);
    ASSERT_EQ(start().state, EngineState::Running);
    // Taken before the second start, while the file holds only the first engine's process id.
    const auto first = engine_pids().at(0);
    const auto restarted = start();
    ASSERT_EQ(restarted.state, EngineState::Running);
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(first); }));
    EXPECT_EQ(engine_pids().size(), 2u);
    std::this_thread::sleep_for(100ms);  // room for a wrong report by the first engine's monitor
    EXPECT_EQ(lifecycle->status(), restarted);
    for (const auto& status : seen_statuses()) {
        EXPECT_NE(status.state, EngineState::Stopped);
        EXPECT_NE(status.state, EngineState::Failed);
    }
    // Each of the two starts closed the idle session once, including the first, when no engine was
    // running yet.
    EXPECT_EQ(idle_closes.load(), 2);
}

TEST_F(EngineLifecycleTest, StopEndsTheEngineAndPublishesStopped) {
    make(kServes);
    ASSERT_EQ(start().state, EngineState::Running);
    const auto pid = engine_pids().at(0);
    stop();
    // A stopped status equals a default one, so every field is cleared, unlike after a crash.
    EXPECT_EQ(lifecycle->status(), EngineStatus{});
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(pid); }));
    EXPECT_FALSE(lifecycle->shared()->running.get());
    // A stop clears info as well, whereas an unexpected exit leaves it in place.
    EXPECT_FALSE(lifecycle->shared()->info.get());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(lifecycle->status(), EngineStatus{});  // the monitor stayed silent
    stop();                                          // nothing to stop: stopped again
    EXPECT_EQ(lifecycle->status(), EngineStatus{});
}

TEST_F(EngineLifecycleTest, StopDuringAStartWaitsForItAndThenStopsThatEngine) {
    // The pause comes after the process id is written and before the port file, which leaves a
    // window in which the engine exists but is not ready.
    make("sleep 0.3\n" + std::string(kServes));
    // use_future lets the start run on the runtime while the test thread goes on to call stop.
    auto starting = boost::asio::co_spawn(boost::asio::make_strand(runtime.executor()),
                                          lifecycle->start(), boost::asio::use_future);
    ASSERT_TRUE(testing::eventually([&] { return !engine_pids().empty(); }));
    stop();
    // The start still reports its own success, although by now the current status is already
    // stopped.
    EXPECT_EQ(starting.get().state, EngineState::Running);
    EXPECT_EQ(lifecycle->status(), EngineStatus{});
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(engine_pids().at(0)); }));
}

}  // namespace
}  // namespace vorlane::engine
