#pragma once

#include "async/watch.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "core/settings.hpp"
#include "engine/engine_command.hpp"
#include "engine/engine_status.hpp"
#include "platform/piped_child.hpp"
#include "query/query_event.hpp"
#include "query/result_types.hpp"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::connection {

using engine::AgentLauncher;

// The one interface to the local engine; operations in their fixed slot order. Operations that
// return an awaitable complete later on the shared runtime; the others answer at once.
class EngineHandle {
  public:
    virtual ~EngineHandle() = default;

    // A copy of the current status.
    virtual engine::EngineStatus status() const = 0;
    // A receiver on the status channel that counts the current status as seen.
    virtual async::WatchReceiver<engine::EngineStatus> subscribe() const = 0;
    // Stops whatever runs and starts the engine; the final status (running or failed). Never fails.
    virtual boost::asio::awaitable<engine::EngineStatus> start() = 0;
    // The same as start.
    virtual boost::asio::awaitable<engine::EngineStatus> restart() = 0;
    // Stops the engine and publishes stopped; waits for a start in progress first. Never fails.
    virtual boost::asio::awaitable<void> stop() = 0;
    // Runs the interface's statements; fails with EngineNotRunning or Busy when it cannot start.
    // `pace` holds the reading back while the events' receiver falls behind.
    virtual boost::asio::awaitable<Result<query::RunSummary, core::IpcError>> run(
        std::string run_id, std::string sql, query::QueryEventSink sink, query::ReadPace pace) = 0;
    // Signals the run registered under `run_id`; false when none is.
    virtual bool abandon(std::string_view run_id) = 0;
    // One statement on its own connection; fails with EngineNotRunning or Query.
    virtual boost::asio::awaitable<Result<query::QueryResult, core::IpcError>> query_once(
        std::string sql) = 0;
    // Starts the engine as an MCP server for `mode`; fails with EngineNotRunning or Agent.
    virtual boost::asio::awaitable<Result<platform::PipedChild, core::IpcError>> mcp_process(
        core::SafetyMode mode) = 0;
    // Starts what `launcher` makes of the MCP-server command; fails with EngineNotRunning, Agent,
    // or the launcher's own error.
    virtual boost::asio::awaitable<Result<platform::PipedChild, core::IpcError>> mcp_launch(
        core::SafetyMode mode, AgentLauncher launcher) = 0;
    // The folder the engine writes the assistant's audit to.
    virtual std::optional<std::filesystem::path> audit_dir() const = 0;
};

}  // namespace vorlane::connection
