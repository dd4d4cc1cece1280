/*
 * Builds the argument lists for the engine's two modes: a server on the loopback address and an
 * MCP server on standard input and output. Each list begins with the mode word and takes the data
 * folder and an optional environment file. The MCP list ends with its whole configuration as a
 * single JSON argument.
 */
#include "engine/engine_command.hpp"

#include "core/json_write.hpp"
#include "engine/display_path.hpp"

#include <nlohmann/json.hpp>

namespace vorlane::engine {

std::vector<std::string> server_arguments(std::uint16_t port,
                                          const std::filesystem::path& data_folder,
                                          const std::optional<std::string>& env_file) {
    std::vector<std::string> arguments = {"srv",
                                          "--pgsrv.address",
                                          "127.0.0.1",
                                          "--pgsrv.port",
                                          std::to_string(port),
                                          "--approot",
                                          data_folder.native(),
                                          "--pgsrv.debug.enable"};
    if (env_file) {
        arguments.push_back("--env.file");
        arguments.push_back(*env_file);
    }
    return arguments;
}

std::string mcp_config_json(std::string_view mode_text, const std::filesystem::path& audit_folder) {
    // nlohmann::json keeps object keys sorted, which is the byte order asked for here.
    nlohmann::json config;
    // Indexing creates the missing objects on the way down. JSON strings must be valid UTF-8 while
    // a path may hold other bytes, so the folder goes in through display_path.
    config["server"]["audit"]["file"]["dir"] = display_path(audit_folder);
    config["server"]["audit"]["format"] = "jsonl";
    config["server"]["mode"] = std::string(mode_text);
    config["server"]["request_timeout"] = "5m";
    config["server"]["transport"] = "stdio";
    return core::to_compact_json(config);
}

std::vector<std::string> mcp_arguments(const std::filesystem::path& data_folder,
                                       const std::optional<std::string>& env_file,
                                       std::string_view mode_text,
                                       const std::filesystem::path& audit_folder) {
    // The data folder is passed as the path's own bytes, unlike the audit folder inside the JSON,
    // so a name that is not valid UTF-8 stays intact.
    std::vector<std::string> arguments = {"mcp", "--mcp.server.type=stdio", "--approot",
                                          data_folder.native()};
    if (env_file) {
        arguments.push_back("--env.file");
        arguments.push_back(*env_file);
    }
    arguments.push_back("--mcp.config");
    arguments.push_back(mcp_config_json(mode_text, audit_folder));
    return arguments;
}

}  // namespace vorlane::engine
