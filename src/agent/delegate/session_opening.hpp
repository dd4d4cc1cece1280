#pragma once

#include "agent/delegate/delegate_agent.hpp"
#include "agent/delegate/delegate_limits.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "core/settings.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::connection {
class EngineHandle;
}

namespace vorlane::agent::delegate {

// Lists the engine's tools through a short-lived engine MCP session in read_only mode, closed
// again before it returns: the tool names in the server's order.
using EngineToolLister =
    std::function<boost::asio::awaitable<Result<std::vector<std::string>, core::IpcError>>()>;

// What opening a session uses of the agent runtime.
struct DelegateEnvironment {
    boost::asio::any_io_executor executor;                 // where the agent's reader runs
    std::optional<std::filesystem::path> sessions_folder;  // agents/copilot in the roaming folder
    std::shared_ptr<connection::EngineHandle> engine;
    EngineToolLister list_engine_tools;
    DelegateLimits limits;
};

// Finds the CLI, lists the engine's tools, starts the CLI through the engine handle with the
// engine's MCP server for `mode` as its tool server, and performs initialize, session/new and,
// when a model is asked for, session/set_config_option, each within the handshake limit. Fails
// with Agent messages of its own or of the connection, or with the engine handle's and the tool
// listing's errors unchanged. Takes no lock; cancelling it drops whatever it had started.
boost::asio::awaitable<Result<DelegateSession, core::IpcError>> open_delegate_session(
    const DelegateEnvironment& environment, DelegateOptions options, core::SafetyMode mode);

// The models of a session/new result, in the agent's order.
std::vector<DelegateModel> read_available_models(const nlohmann::json& result);

// One element of that list, or nothing when it does not describe a model.
std::optional<DelegateModel> read_delegate_model(const nlohmann::json& element);

// The initialize request's parameters for `agent`.
nlohmann::json initialize_params(const DelegateAgent& agent);

}  // namespace vorlane::agent::delegate
