#pragma once

#include <string>
#include <string_view>

// How the workbench names itself to the servers and programs it talks to: the engine's MCP server
// and the delegated agent (client name and version), the engine's wire protocol (application
// name) and every HTTPS request (User-Agent). The version is the one these peers were promised; it
// does not follow the build's version.
namespace vorlane::core {

inline constexpr std::string_view kClientName = "vorlane-workbench";
inline constexpr std::string_view kClientVersion = "0.1.0";

// "vorlane-workbench/0.1.0".
inline std::string user_agent() {
    std::string agent(kClientName);
    agent += '/';
    agent += kClientVersion;
    return agent;
}

}  // namespace vorlane::core
