#include "connection/status_watcher.hpp"

#include "double_fixture.hpp"

#include <nlohmann/json.hpp>

namespace vorlane::connection {
namespace {

class StatusWatcherTest : public DoubleEngineTest {
  protected:
    void watch() {
        log = std::make_shared<core::AppLog>(dir / "app.log");
        boost::asio::co_spawn(boost::asio::make_strand(runtime.executor()),
                              watch_engine_status(
                                  engine->subscribe(),
                                  [this](const std::string& json) {
                                      std::lock_guard lock(events_mutex);
                                      events.push_back(nlohmann::json::parse(json));
                                  },
                                  log),
                              boost::asio::detached);
    }
    std::vector<nlohmann::json> sent() {
        std::lock_guard lock(events_mutex);
        return events;
    }
    std::vector<nlohmann::json> log_records() {
        std::vector<nlohmann::json> records;
        std::ifstream in(dir / "app.log");
        for (std::string line; std::getline(in, line);)
            records.push_back(nlohmann::json::parse(line));
        return records;
    }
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
    auto receiver = engine->subscribe();
    boost::asio::co_spawn(
        boost::asio::make_strand(runtime.executor()),
        [&]() -> boost::asio::awaitable<void> {
            co_await watch_engine_status(
                std::move(receiver),
                [](const std::string&) {
                    throw std::runtime_error("page gone");  // dropped
                },
                nullptr);
            ended = true;
        },
        boost::asio::detached);
    engine.reset();
    EXPECT_TRUE(testing::eventually([&] { return ended.load(); }));
}

}  // namespace
}  // namespace vorlane::connection
