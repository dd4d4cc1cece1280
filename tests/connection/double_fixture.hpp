/*
 * Connects a LocalEngine to the engine double, a separate program steered by a JSON scenario file
 * that an environment variable names. A test sets limits and scenario, calls make(), then uses
 * start(), restart() or stop(), which block the test thread until the coroutine ends. The limits
 * are copied in make(), so a later change needs another make(), whereas settings go through a
 * store shared with the engine.
 */
#pragma once

#include "../engine/test_support.hpp"
#include "connection/local_engine.hpp"
#include "connection/readiness_probe.hpp"
#include "core/settings_store.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace vorlane::connection {

using namespace std::chrono_literals;

inline const std::filesystem::path kEngineDouble = VORLANE_BIN_DIR "/vorlane-engine-double";

// The wire probe, repeated (for up to 20 s) until it succeeds or fails with `expected`: however
// slowly the double starts on a busy machine, the attempt's last error is the one the test is
// about.
inline boost::asio::awaitable<Result<std::string, engine::ProbeFailure>> probe_until(
    std::string expected, std::uint16_t port, std::chrono::milliseconds connect_limit,
    engine::Clock::time_point deadline) {
    // Kept in the coroutine frame, so the probe object outlives each co_await on it.
    const auto wire = wire_readiness_probe();
    // The loop's own bound. The attempt's deadline is only handed to the probe and does not end
    // the loop, and once the bound has passed the latest answer is returned whatever its error.
    const auto give_up = engine::Clock::now() + 20s;
    for (;;) {
        auto answer = co_await wire(port, connect_limit, deadline);
        if (answer || answer.error().text == expected || engine::Clock::now() > give_up)
            co_return answer;
        boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, 20ms);
        co_await pause.async_wait(boost::asio::use_awaitable);
    }
}

// Adapts the coroutine above to the probe type. The text is passed on by value, so each coroutine
// frame owns a copy and does not depend on this function object.
inline engine::ReadinessProbe probe_until(std::string expected) {
    return [expected](std::uint16_t port, std::chrono::milliseconds connect_limit,
                      engine::Clock::time_point deadline) {
        return probe_until(expected, port, connect_limit, deadline);
    };
}

// A LocalEngine on the engine double, with a scenario file of the test's choosing and shortened
// limits.
class DoubleEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("VORLANE_DOUBLE_SCENARIO", scenario.c_str(), 1);
        limits.version_check = 3s;
        limits.readiness_attempt = 5s;
        limits.stop_wait = 3s;
        // Resets the scenario to one that scripts nothing, for tests that do not choose their own.
        scenario_is("{}");
    }
    void TearDown() override {
        engine.reset();
        ::unsetenv("VORLANE_DOUBLE_SCENARIO");
    }

    void scenario_is(const std::string& json) { testing::write_file(scenario, json); }

    // Builds the engine from the fields as they stand now; another call replaces settings, engine
    // and recorder. A failed ASSERT here leaves only this method, and the calling test goes on.
    void make(engine::ReadinessProbe probe = {}) {
        core::Settings initial;
        initial.engine_path = kEngineDouble.string();
        settings = std::make_shared<core::SettingsStore>(std::nullopt, std::nullopt, initial);
        LocalEngineConfig config;
        config.data_folders = {dir / "engine", std::nullopt, engine::DataFolderSource::HomeFolder};
        config.audit_folder = dir / "roaming" / "audit";
        config.settings = settings;
        config.limits = limits;
        config.discovery = [] { return engine::DiscoveryEnvironment{}; };
        config.probe = std::move(probe);
        auto created = LocalEngine::create(runtime.executor(), std::move(config));
        ASSERT_TRUE(created);
        engine = std::move(*created);
        // Subscribed before any start, so the recorder is in place for the first step.
        recorder.emplace(runtime.executor(), engine->subscribe());
    }

    void set_settings(const std::function<void(core::Settings&)>& change) {
        // Starts from a copy of the current settings, so the fields that change leaves alone keep
        // their values.
        auto next = core::settings_snapshot(*settings);
        change(next);
        ASSERT_TRUE(core::save_settings(*settings, next));
    }

    std::vector<engine::EngineStatus> seen_statuses() { return recorder->seen(); }

    engine::EngineStatus start() { return testing::run_on(runtime.executor(), engine->start()); }
    engine::EngineStatus restart() {
        return testing::run_on(runtime.executor(), engine->restart());
    }
    void stop() { testing::run_on(runtime.executor(), engine->stop()); }

    // Declared first and so destroyed last: the engine and the recorder use its executor. Likewise
    // dir precedes scenario, whose initialiser needs it.
    async::Runtime runtime{4, 2};
    testing::TempFolder dir;
    std::filesystem::path scenario = dir / "scenario.json";
    engine::EngineLimits limits;
    std::shared_ptr<core::SettingsStore> settings;
    std::shared_ptr<LocalEngine> engine;
    std::optional<testing::WatchRecorder<engine::EngineStatus>> recorder;
};

}  // namespace vorlane::connection
