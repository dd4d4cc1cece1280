// The MCP-server mode's command line and configuration, read strictly: the workbench must write
// exactly `mcp --mcp.server.type=stdio --approot D [--env.file F] --mcp.config JSON`.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorlane::double_engine {

struct McpConfig {
    std::string approot;
    std::optional<std::string> env_file;
    std::string mode;       // read_only, safe, delete_safe or full_access
    std::string audit_dir;  // where the audit files go
};

// The configuration, or what is wrong with the arguments (those after "mcp").
std::variant<McpConfig, std::string> read_mcp_config(const std::vector<std::string>& arguments);

}  // namespace vorlane::double_engine
