/*
 * Opens delegate sessions against a scripted child process while the engine itself is only an
 * in-process object. The fixture builds an environment from its own members and waits for the
 * opening coroutine; a launch passes the engine's command to the given launcher, and the command
 * that comes back is started on the shared child host. A test therefore sets the members and
 * scripts the double before it opens a session.
 */
#pragma once

// Sessions with the ACP agent double as the Copilot CLI, started through an engine handle that
// hands a fixed engine command to the launcher and starts what the launcher returns.

#include "acp_double.hpp"
#include "agent/delegate/session_opening.hpp"
#include "async/watch.hpp"
#include "connection/engine_handle.hpp"

#include <atomic>

namespace vorlane::agent::testing {

// Only launching has an effect: queries and mcp_process are refused with engine_not_running even
// while `running` is true, and start, restart and stop leave the status at its default.
class FakeEngine : public connection::EngineHandle {
  public:
    FakeEngine(ChildHost& host, std::filesystem::path data_folder)
        : host_(host), data_folder_(std::move(data_folder)) {}

    // The command the launcher is given.
    platform::ChildCommand command() const {
        return {"/opt/vorlane/bin/vorlane",
                {"mcp", "--mcp.server.type=stdio", "--approot", data_folder_.string(),
                 "--mcp.config", R"({"server":{"mode":"safe"}})"},
                data_folder_};
    }

    // Counts the call before anything can fail, so with `running` false the caller gets
    // engine_not_running, `launches` still goes from 0 to 1, and the launcher is not called. The
    // requested safety mode does not change the command.
    boost::asio::awaitable<Result<platform::PipedChild, core::IpcError>> mcp_launch(
        core::SafetyMode, connection::AgentLauncher launcher) override {
        ++launches;
        if (!running)
            co_return fail(core::IpcError::engine_not_running());
        auto launch = launcher(command());
        if (!launch)
            co_return fail(std::move(launch).error());
        co_return host_.start(*launch);
    }

    engine::EngineStatus status() const override { return status_.current(); }
    async::WatchReceiver<engine::EngineStatus> subscribe() const override {
        return status_.subscribe();
    }
    boost::asio::awaitable<engine::EngineStatus> start() override { co_return status(); }
    boost::asio::awaitable<engine::EngineStatus> restart() override { co_return status(); }
    boost::asio::awaitable<void> stop() override { co_return; }
    boost::asio::awaitable<Result<query::RunSummary, core::IpcError>> run(
        std::string, std::string, query::QueryEventSink, query::ReadPace) override {
        co_return fail(core::IpcError::engine_not_running());
    }
    bool abandon(std::string_view) override { return false; }
    boost::asio::awaitable<Result<query::QueryResult, core::IpcError>> query_once(
        std::string) override {
        co_return fail(core::IpcError::engine_not_running());
    }
    boost::asio::awaitable<Result<platform::PipedChild, core::IpcError>> mcp_process(
        core::SafetyMode) override {
        co_return fail(core::IpcError::engine_not_running());
    }
    std::optional<std::filesystem::path> audit_dir() const override { return std::nullopt; }

    bool running = true;
    std::atomic<int> launches{0};

  private:
    ChildHost& host_;
    std::filesystem::path data_folder_;
    async::WatchSender<engine::EngineStatus> status_{engine::EngineStatus{}};
};

class DelegateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so missing packages are
        // reported by this message alone.
        if (auto why = AcpDouble::cannot_start())
            GTEST_FAIL() << *why;
    }

    delegate::DelegateEnvironment environment() {
        delegate::DelegateEnvironment env;
        env.executor = host.runtime.executor();
        env.sessions_folder = sessions;
        env.engine = engine;
        // Reads `tools` when the coroutine runs, so a change made after environment() still
        // counts, whereas `limits` is copied at once. The captured `this` means the environment
        // must not outlive the fixture.
        env.list_engine_tools =
            [this]() -> boost::asio::awaitable<Result<std::vector<std::string>, core::IpcError>> {
            co_return tools;
        };
        env.limits = limits;
        return env;
    }

    delegate::DelegateOptions options(std::optional<std::string> model = std::nullopt,
                                      bool subagents = false) {
        delegate::DelegateOptions with;
        with.model = std::move(model);
        with.program = agent.cli().string();
        with.subagents = subagents;
        return with;
    }

    Result<delegate::DelegateSession, core::IpcError> open(
        delegate::DelegateOptions with, core::SafetyMode mode = core::SafetyMode::Safe) {
        // A named local, so that it lives until run_on has returned the coroutine's result.
        const auto env = environment();
        return run_on(host.runtime.executor(),
                      delegate::open_delegate_session(env, std::move(with), mode));
    }

    static nlohmann::json models_result() { return session_with_models(); }

    // Declared before `engine`, which keeps a reference to it, so that it is destroyed after the
    // fixture lets go of the engine.
    ChildHost host;
    AcpDouble agent;
    TempFolder dir;
    std::filesystem::path sessions = dir / "agents" / "copilot";
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>(host, dir / "engine");
    std::vector<std::string> tools = {"list_providers", "run_query"};
    delegate::DelegateLimits limits{std::chrono::seconds(3), std::chrono::seconds(3)};
};

}  // namespace vorlane::agent::testing
