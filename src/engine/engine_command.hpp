#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::engine {

// A program to start: the engine's MCP-server command, or what a launcher returns in its place.
struct EngineCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path working_folder;
    friend bool operator==(const EngineCommand&, const EngineCommand&) = default;
};

// The launcher's result has the same shape.
using AgentLaunch = EngineCommand;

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
