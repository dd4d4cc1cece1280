// vorlane-engine-double: a stand-in for the Vorlane engine executable in tests and demos.
#include <string>
#include <variant>
#include <vector>

#include "command_line.hpp"
#include "log.hpp"
#include "modes.hpp"
#include "scenario.hpp"

namespace {

// Exit code for an unusable scenario file (EX_SOFTWARE).
constexpr int kBadScenarioExit = 70;
constexpr int kUsageExit = 2;

}  // namespace

// The scenario is loaded before the arguments are looked at, so an unusable one exits with 70 even
// for --version or a malformed command line.
int main(int argc, char** argv) {
    using namespace vorlane::double_engine;
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    auto loaded = load_scenario_from_environment();
    if (const auto* error = std::get_if<ScenarioError>(&loaded)) {
        log_line(error->message);
        return kBadScenarioExit;
    }
    // Refers into loaded, which therefore has to stay alive while a mode runs.
    const Scenario& scenario = std::get<Scenario>(loaded);

    const auto parsed = parse_command_line(arguments);
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        log_line(error->message);
        raw_stderr_line(usage_text());
        return kUsageExit;
    }
    const Command& command = std::get<Command>(parsed);
    if (std::holds_alternative<VersionRequest>(command)) {
        return run_version(scenario.version);
    }
    if (const auto* server = std::get_if<ServerOptions>(&command)) {
        return run_server(*server, scenario);
    }
    // Only McpOptions can remain, as the other two alternatives have returned. A further
    // alternative in Command needs its own branch above, or this get throws.
    return run_mcp(std::get<McpOptions>(command), scenario);
}
