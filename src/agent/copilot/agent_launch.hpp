#pragma once

#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "engine/engine_command.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::agent::copilot {

// The MCP server name under which the CLI sees the engine; its tools are "vorlane-<tool>".
inline constexpr std::string_view kEngineServerName = "vorlane";

// What the launcher is built with.
struct LaunchPlan {
    std::filesystem::path config_path;    // mcp-config-<mode>.json in the sessions folder
    std::filesystem::path program;        // the Copilot CLI
    std::vector<std::string> tool_names;  // the engine's tools as the CLI names them, in order
    std::filesystem::path cwd;            // the agent's working folder
    bool subagents = false;
};

using engine::AgentLauncher;

// The launcher for `plan`: it checks the tool names, writes the CLI's MCP configuration file
// whole (naming the engine's command), and returns the CLI's command line. Fails with Agent
// before anything is written when a path is not valid Unicode or a tool name is not one the
// command line can carry, and with Agent when the file cannot be written. `agent_name` names the
// agent in those messages.
AgentLauncher prepare_agent_launch(LaunchPlan plan, std::string agent_name);

// `os_text` when it is valid Unicode, else the message naming it (invalid sequences shown as
// U+FFFD).
Result<std::string, std::string> path_text(std::string_view os_text);

// The configuration document: {"mcpServers":{"vorlane":{"args","command","cwd","tools","type"}}}
// pretty-printed with two spaces, without a final line feed.
std::string mcp_config_document(const std::vector<std::string>& args, const std::string& command,
                                const std::string& cwd);

// The CLI's arguments for `plan`, in their fixed order.
std::vector<std::string> cli_arguments(const LaunchPlan& plan);

// Whether `name` may go onto the command line: 1 to 128 of A-Z, a-z, 0-9, '_', '.', '-'.
bool is_safe_tool_name(std::string_view name);

}  // namespace vorlane::agent::copilot
