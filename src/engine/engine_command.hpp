#pragma once

#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "platform/child_command.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::engine {

// Turns the engine's MCP-server command into the command of the program to start in its place
// (the delegated agent, which starts the engine's MCP server itself). Called at most once.
using AgentLauncher =
    std::function<Result<platform::ChildCommand, core::IpcError>(platform::ChildCommand)>;

// The server-mode arguments: srv, the loopback address and port, the data folder, debug output,
// and the environment file when one is set.
std::vector<std::string> server_arguments(std::uint16_t port,
                                          const std::filesystem::path& data_folder,
                                          const std::optional<std::string>& env_file);

// The MCP server's configuration: compact JSON, keys in byte order.
std::string mcp_config_json(std::string_view mode_text, const std::filesystem::path& audit_folder);

// The MCP-server arguments: mcp, stdio transport, the data folder, the environment file when one is
// set, and the configuration JSON.
std::vector<std::string> mcp_arguments(const std::filesystem::path& data_folder,
                                       const std::optional<std::string>& env_file,
                                       std::string_view mode_text,
                                       const std::filesystem::path& audit_folder);

}  // namespace vorlane::engine
