/*
 * Checks the watcher that forwards engine statuses to a publisher and records some of them in the
 * application log. One fixture drives it with an engine handle; the other feeds it by hand from a
 * channel and can block it inside the publisher. The watcher runs as a detached coroutine on the
 * runtime's threads, so tests wait for what it sent, and a mutex guards each fixture's list of
 * events. A record is written before its event goes out, so a test that has seen the event can
 * read the record at once.
 */
#include "connection/status_watcher.hpp"

#include "double_fixture.hpp"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <filesystem>
#include <fstream>

namespace vorlane::connection {
namespace {

// The application log's records, one JSON object a line.
std::vector<nlohmann::json> read_log_records(const std::filesystem::path& file) {
    // A missing file gives an empty list, which lets a test check that nothing was logged. A
    // malformed line makes parse throw, so a half written record fails the test.
    std::vector<nlohmann::json> records;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        records.push_back(nlohmann::json::parse(line));
    return records;
}

// The members the tests look at, as the page would read them.
nlohmann::json state_of(const engine::EngineStatus& status) {
    // The location key is present even when the status has none, then as null; the log record
    // leaves the key out instead.
    return {{"state", engine::engine_state_text(status.state)},
            {"location", status.location ? nlohmann::json(*status.location) : nullptr}};
}

class StatusWatcherTest : public DoubleEngineTest {
  protected:
    void watch() {
        log = std::make_shared<core::AppLog>(dir / "app.log");
        // Nothing waits for the detached coroutine: a test sees its progress only through events
        // and the log file. The publisher runs on a runtime thread, hence the lock around the
        // push.
        boost::asio::co_spawn(boost::asio::make_strand(runtime.executor()),
                              watch_engine_status(
                                  engine->subscribe(),
                                  [this](const engine::EngineStatus& status) {
                                      std::lock_guard lock(events_mutex);
                                      events.push_back(state_of(status));
                                  },
                                  log),
                              boost::asio::detached);
    }
    std::vector<nlohmann::json> sent() {
        // Returns a copy made under the lock, so a test can look through it while the watcher goes
        // on appending.
        std::lock_guard lock(events_mutex);
        return events;
    }
    std::vector<nlohmann::json> log_records() { return read_log_records(dir / "app.log"); }
    std::shared_ptr<core::AppLog> log;
    std::mutex events_mutex;
    std::vector<nlohmann::json> events;
};

TEST_F(StatusWatcherTest, SendsTheFirstStatusAtOnceAndLogsRunningOnce) {
    make();
    watch();
    ASSERT_TRUE(testing::eventually([&] { return !sent().empty(); }));
    EXPECT_EQ(sent().front()["state"], "stopped");
    EXPECT_TRUE(log_records().empty());

    const auto status = start();
    ASSERT_EQ(status.state, engine::EngineState::Running);
    // Only the last event is compared: statuses that follow each other quickly can be merged, so
    // the number of events is not fixed.
    ASSERT_TRUE(testing::eventually([&] { return sent().back()["state"] == "running"; }));
    const auto records = log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["event"], "engine_running");
    EXPECT_EQ(records[0]["level"], "info");
    EXPECT_EQ(records[0]["foundVia"], "settings");
    EXPECT_EQ(records[0]["version"], "0.9.1");
    EXPECT_EQ(records[0]["endpoint"], *status.endpoint);
    EXPECT_EQ(records[0]["dataFolderFrom"], "app data folder");
    EXPECT_FALSE(records[0].contains("error"));

    stop();
    ASSERT_TRUE(testing::eventually([&] { return sent().back()["state"] == "stopped"; }));
    EXPECT_EQ(log_records().size(), 1u);  // stopped is sent, not logged
}

TEST_F(StatusWatcherTest, LogsAFailureWithItsTail) {
    // The double exits with code 9 on its first starts, so start ends in Failed and the same 9
    // appears in the logged error text.
    scenario_is(
        R"({"srv":{"startup_stderr":["no luck"],"fail_first_starts":3,"fail_exit_code":9}})");
    make();
    watch();
    ASSERT_EQ(start().state, engine::EngineState::Failed);
    ASSERT_TRUE(testing::eventually([&] { return sent().back()["state"] == "failed"; }));
    const auto records = log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["event"], "engine_failed");
    EXPECT_EQ(records[0]["level"], "error");
    EXPECT_EQ(records[0]["error"], "The engine exited while starting (exit code 9).");
    EXPECT_EQ(records[0]["logTail"].size(), 2u);
    EXPECT_EQ(records[0]["location"], kEngineDouble.string());
}

TEST_F(StatusWatcherTest, EndsWhenTheHandleIsGone) {
    make();
    std::atomic<bool> ended{false};
    // Subscribed before the coroutine is spawned, so the coroutine never touches the engine handle
    // that this thread resets below.
    auto receiver = engine->subscribe();
    boost::asio::co_spawn(
        boost::asio::make_strand(runtime.executor()),
        [&]() -> boost::asio::awaitable<void> {
            // The flag is set only if the watcher returns normally. It therefore shows both that
            // the publisher's exception does not escape and that the watcher ends once the engine
            // is gone.
            auto publish = [](const engine::EngineStatus&) {
                throw std::runtime_error("page gone");  // dropped
            };
            co_await watch_engine_status(std::move(receiver), publish, nullptr);
            ended = true;
        },
        boost::asio::detached);
    engine.reset();
    EXPECT_TRUE(testing::eventually([&] { return ended.load(); }));
}

// The watcher on a channel of its own: statuses are published by hand, and the page's publisher can
// hold the watcher back so that the statuses published meanwhile are merged.
class StatusWatcherUnitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        log = std::make_shared<core::AppLog>(dir / "app.log");
        boost::asio::co_spawn(boost::asio::make_strand(runtime.executor()),
                              watch_engine_status(channel->subscribe(), publisher(), log),
                              boost::asio::detached);
    }
    // A test that stops early on a failed assertion can leave a runtime thread waiting inside the
    // publisher; this lets it go on before the members are destroyed.
    void TearDown() override { release(); }

    StatusPublisher publisher() {
        return [this](const engine::EngineStatus& status) {
            const nlohmann::json event = state_of(status);
            // The event is stored before the wait, so a held event already counts as sent. Waiting
            // blocks the thread itself, so the watcher reads no further status, but it gives up
            // the mutex, so the test can still look at the list and release it.
            std::unique_lock lock(mutex);
            sent.push_back({event, log_records().size()});
            wake.notify_all();
            if (hold)
                wake.wait(lock, [&] { return !hold; });
        };
    }
    void publish(engine::EngineState state, std::optional<std::string> location = std::nullopt) {
        // Each call starts from a fresh status, so leaving out the location clears an earlier one.
        engine::EngineStatus status;
        status.state = state;
        status.location = std::move(location);
        channel->send(status);
    }
    // Waits until `count` events were sent and returns them with the log lines present at each.
    std::vector<std::pair<nlohmann::json, std::size_t>> sent_events(std::size_t count) {
        // The count is the total since the start, not the number of new events. After ten seconds
        // the expectation fails but the list is still returned, possibly shorter, so check its
        // size before indexing.
        std::unique_lock lock(mutex);
        EXPECT_TRUE(wake.wait_for(lock, 10s, [&] { return sent.size() >= count; }));
        return sent;
    }
    void release() {
        {
            // Cleared under the mutex, so the change cannot slip in between the publisher's check
            // of the flag and its wait.
            std::lock_guard lock(mutex);
            hold = false;
        }
        wake.notify_all();
    }
    std::vector<nlohmann::json> log_records() { return read_log_records(dir / "app.log"); }

    async::Runtime runtime{2, 1};
    testing::TempFolder dir;
    std::shared_ptr<core::AppLog> log;
    std::shared_ptr<async::WatchSender<engine::EngineStatus>> channel =
        std::make_shared<async::WatchSender<engine::EngineStatus>>(engine::EngineStatus{});
    std::mutex mutex;
    // Serves both directions, new events for the test and the release for the publisher, so it is
    // signalled with notify_all.
    std::condition_variable_any wake;
    std::vector<std::pair<nlohmann::json, std::size_t>> sent;  // event, log lines when it was sent
    bool hold = false;
};

TEST_F(StatusWatcherUnitTest, LogsOnlyStateChangesAndBeforeTheirEvent) {
    // The first event is the channel's initial status. Waiting for each event before publishing
    // again keeps statuses from merging where the test does not want it.
    sent_events(1);
    publish(engine::EngineState::Starting);
    sent_events(2);
    {
        // The publisher stores an event and checks the flag under one lock, so once the second
        // event is seen the flag can only catch the third.
        std::lock_guard lock(mutex);
        hold = true;  // the watcher stops inside its next send
    }
    publish(engine::EngineState::Running);  // no location: the key is left out
    sent_events(3);
    // Merged while the watcher is held: it reads running again and writes no second record.
    publish(engine::EngineState::Starting);
    publish(engine::EngineState::Running, "/opt/vorlane");
    release();
    sent_events(4);  // the merged status goes out before the next change is published
    publish(engine::EngineState::Failed, "/opt/vorlane");
    sent_events(5);
    publish(engine::EngineState::Failed, "/elsewhere");  // the same state: an event, no record
    const auto events = sent_events(6);

    const std::vector<std::string> states = {"stopped", "starting", "running",
                                             "running", "failed",   "failed"};
    // Log lines present at each send: the third event already finds the engine_running record, the
    // fourth adds none because running follows running, the fifth finds engine_failed as well, and
    // the sixth repeats failed and stays at 2.
    const std::vector<std::size_t> records_before = {0, 0, 1, 1, 2, 2};
    ASSERT_EQ(events.size(), states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(events[i].first["state"], states[i]) << i;
        EXPECT_EQ(events[i].second, records_before[i]) << i;
    }
    EXPECT_EQ(events[3].first["location"], "/opt/vorlane");
    const auto records = log_records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["event"], "engine_running");
    // The record keeps what was known when it was written; the location that came with the merged
    // status is not added later.
    EXPECT_FALSE(records[0].contains("location"));
    EXPECT_EQ(records[1]["event"], "engine_failed");
    EXPECT_EQ(records[1]["location"], "/opt/vorlane");
}

}  // namespace
}  // namespace vorlane::connection
