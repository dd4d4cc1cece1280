// The engine's command lines, as the workbench writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorlane::double_engine {

struct ServerOptions {
    std::string address;
    std::uint16_t port = 0;
    std::string approot;
    bool debug = false;
    std::optional<std::string> env_file;
};

// MCP-server mode keeps its arguments as given until that mode is built.
struct McpOptions {
    std::vector<std::string> arguments;
};

struct VersionRequest {};

using Command = std::variant<VersionRequest, ServerOptions, McpOptions>;

struct CommandLineError {
    std::string message;
};

// Returns the command that `arguments` (without the program name) ask for, or an error naming
// the first missing, unknown or malformed option. Options take "--name value" or "--name=value".
std::variant<Command, CommandLineError> parse_command_line(
    const std::vector<std::string>& arguments);

// Returns the usage text printed after a command-line error.
std::string usage_text();

}  // namespace vorlane::double_engine
