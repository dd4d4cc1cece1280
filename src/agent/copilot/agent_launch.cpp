/*
 * Turns the command that starts the engine into one that starts the agent CLI, with the engine's
 * command moved into a JSON configuration file for the CLI. The launcher that prepare_agent_launch
 * returns checks the tool names and the engine's strings, writes the file, then builds a command
 * line that refers to the file by path. The first failure ends the launch with an error, so the
 * file is written only from checked values.
 */
#include "agent/copilot/agent_launch.hpp"

#include "agent/acp/delegate_texts.hpp"
#include "base/errno_text.hpp"
#include "base/replace_file.hpp"
#include "core/text.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vorlane::agent::copilot {

namespace texts = delegate::texts;

namespace {

core::IpcError refused(std::string text) {
    return core::IpcError::agent(std::move(text));
}

}  // namespace

Result<std::string, std::string> path_text(std::string_view os_text) {
    if (core::is_valid_utf8(os_text))
        return std::string(os_text);
    return fail(fmt::format(texts::kPathNotUnicode, core::to_valid_utf8(os_text)));
}

bool is_safe_tool_name(std::string_view name) {
    if (name.empty() || name.size() > 128)
        return false;
    // The test goes byte by byte, so "run_query" passes, while "run query", "a=b" and a name with
    // a non-ASCII character do not.
    for (char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

std::string mcp_config_document(const std::vector<std::string>& args, const std::string& command,
                                const std::string& cwd) {
    const nlohmann::json server = {{"args", args},
                                   {"command", command},
                                   {"cwd", cwd},
                                   {"tools", nlohmann::json::array({"*"})},
                                   {"type", "local"}};
    const nlohmann::json document = {
        {"mcpServers", nlohmann::json::object({{std::string(kEngineServerName), server}})}};
    // With its default error handler dump() throws on invalid UTF-8, which is why the launcher
    // passes the program, arguments and folder through path_text first.
    return document.dump(2);
}

std::vector<std::string> cli_arguments(const LaunchPlan& plan) {
    std::vector<std::string> args = {"--acp",
                                     "--disable-builtin-mcps",
                                     "--no-custom-instructions",
                                     "--no-ask-user",
                                     "--allow-all-mcp-server-instructions",
                                     "--additional-mcp-config",
                                     "@" + plan.config_path.native(),
                                     fmt::format("--allow-tool={}", kEngineServerName),
                                     "--available-tools"};
    // The names follow --available-tools as separate arguments, so that flag has to stay last in
    // the list above and only tool names may be appended after it.
    args.insert(args.end(), plan.tool_names.begin(), plan.tool_names.end());
    if (plan.subagents)
        args.emplace_back("task");
    return args;
}

AgentLauncher prepare_agent_launch(LaunchPlan plan, std::string agent_name) {
    // The lambda owns plan and agent_name because it runs after this function has returned. It is
    // not mutable, so each call works from the same plan and repeats the checks and the write.
    return [plan = std::move(plan), agent_name = std::move(agent_name)](
               platform::ChildCommand command) -> Result<platform::ChildCommand, core::IpcError> {
        for (const auto& name : plan.tool_names) {
            if (!is_safe_tool_name(name))
                return fail(refused(
                    fmt::format(texts::kToolNameRefused, agent_name, core::to_valid_utf8(name))));
        }
        std::vector<std::string> args;
        // Arguments go through path_text even when they are not paths, because they end up in the
        // same JSON document.
        for (const auto& argument : command.arguments) {
            auto text = path_text(argument);
            if (!text)
                return fail(refused(std::move(text).error()));
            args.push_back(std::move(*text));
        }
        auto program = path_text(command.program.native());
        if (!program)
            return fail(refused(std::move(program).error()));
        auto cwd = path_text(command.working_folder.native());
        if (!cwd)
            return fail(refused(std::move(cwd).error()));

        const auto document = mcp_config_document(args, *program, *cwd);
        if (auto written = base::replace_file(plan.config_path, document); !written)
            return fail(refused(fmt::format(texts::kConfigNotWritten,
                                            core::to_valid_utf8(plan.config_path.native()),
                                            base::errno_text(written.error().error))));
        // Built from plan alone: the engine's program, arguments and folder now reach the CLI only
        // through the file.
        return platform::ChildCommand{plan.program, cli_arguments(plan), plan.cwd};
    };
}

}  // namespace vorlane::agent::copilot
