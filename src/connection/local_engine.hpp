#pragma once

#include "connection/engine_handle.hpp"
#include "core/settings_store.hpp"
#include "engine/data_folder.hpp"
#include "engine/discovery.hpp"
#include "engine/engine_limits.hpp"
#include "engine/readiness.hpp"
#include "query/connect_limits.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <filesystem>
#include <memory>

namespace vorlane::engine {
class EngineLifecycle;
}
namespace vorlane::query {
class StatementRunner;
}

namespace vorlane::connection {

// What a LocalEngine is built from. Limits, discovery and the readiness probe may be replaced by
// tests; the defaults are the real ones.
struct LocalEngineConfig {
    engine::DataFolderChoice data_folders;
    std::filesystem::path audit_folder;
    std::shared_ptr<core::SettingsStore> settings;
    engine::EngineLimits limits;
    query::ConnectLimits connect_limits;
    std::function<engine::DiscoveryEnvironment()> discovery =
        &engine::DiscoveryEnvironment::from_process;
    engine::ReadinessProbe probe;  // empty: the wire probe
};

// The engine handle of this application: the engine's lifecycle, statement runs, and MCP-server
// processes, all tied to one job so that no child outlives the application. Callers keep the
// shared handle alive while an operation of theirs runs (the application keeps it to the end).
class LocalEngine final : public EngineHandle {
  public:
    // Fails with Internal "Could not set up process supervision: {}".
    static Result<std::shared_ptr<LocalEngine>, core::IpcError> create(
        boost::asio::any_io_executor executor, LocalEngineConfig config);
    ~LocalEngine() override;

    engine::EngineStatus status() const override;
    async::WatchReceiver<engine::EngineStatus> subscribe() const override;
    boost::asio::awaitable<engine::EngineStatus> start() override;
    boost::asio::awaitable<engine::EngineStatus> restart() override;
    boost::asio::awaitable<void> stop() override;
    boost::asio::awaitable<Result<query::RunSummary, core::IpcError>> run(
        std::string run_id, std::string sql, query::QueryEventSink sink,
        query::ReadPace pace) override;
    bool abandon(std::string_view run_id) override;
    boost::asio::awaitable<Result<query::QueryResult, core::IpcError>> query_once(
        std::string sql) override;
    boost::asio::awaitable<Result<platform::PipedChild, core::IpcError>> mcp_process(
        core::SafetyMode mode) override;
    boost::asio::awaitable<Result<platform::PipedChild, core::IpcError>> mcp_launch(
        core::SafetyMode mode, AgentLauncher launcher) override;
    std::optional<std::filesystem::path> audit_dir() const override;

    // The MCP-server command for `mode` from the engine that last became ready; fails with
    // EngineNotRunning or Agent (the audit folder cannot be made).
    Result<platform::ChildCommand, core::IpcError> build_mcp_command(core::SafetyMode mode) const;
    // Starts `command` with piped standard streams in the engine's job; a start that fails is an
    // Agent error with the supervisor's sentence.
    Result<platform::PipedChild, core::IpcError> start_piped(const platform::ChildCommand& command);

  private:
    LocalEngine(boost::asio::any_io_executor executor, LocalEngineConfig config);

    boost::asio::any_io_executor executor_;
    LocalEngineConfig config_;
    // Before the lifecycle, whose stop step closes the runner's idle connection.
    std::unique_ptr<query::StatementRunner> runner_;
    std::unique_ptr<engine::EngineLifecycle> lifecycle_;
};

}  // namespace vorlane::connection
