#pragma once

// The Copilot CLI's command line and MCP configuration as the workbench must write them, once for
// every test that checks a launch.

#include <nlohmann/json.hpp>

#include "platform/child_command.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace vorlane::agent::testing {

// The CLI's arguments: its fixed flags, the configuration file `config`, the engine's tools as the
// CLI names them and, with subagents on, the task tool.
inline std::vector<std::string> copilot_arguments(const std::filesystem::path& config,
                                                  const std::vector<std::string>& tools,
                                                  bool subagents) {
    std::vector<std::string> args = {"--acp",
                                     "--disable-builtin-mcps",
                                     "--no-custom-instructions",
                                     "--no-ask-user",
                                     "--allow-all-mcp-server-instructions",
                                     "--additional-mcp-config",
                                     "@" + config.string(),
                                     "--allow-tool=vorlane",
                                     "--available-tools"};
    args.insert(args.end(), tools.begin(), tools.end());
    if (subagents)
        args.emplace_back("task");
    return args;
}

// The configuration file's document for the engine's MCP-server command `engine`.
inline nlohmann::json copilot_configuration(const platform::ChildCommand& engine) {
    const nlohmann::json server = {{"args", engine.arguments},
                                   {"command", engine.program.string()},
                                   {"cwd", engine.working_folder.string()},
                                   {"tools", {"*"}},
                                   {"type", "local"}};
    return {{"mcpServers", {{"vorlane", server}}}};
}

}  // namespace vorlane::agent::testing
