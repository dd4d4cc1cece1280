#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorlane::platform {

// What starts a program: the one shape of every child's command (the engine, its MCP server, the
// delegated agent, a version check).
struct ChildCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;    // argv[1..], each passed intact
    std::filesystem::path working_folder;  // empty: the parent's

    friend bool operator==(const ChildCommand&, const ChildCommand&) = default;
};

}  // namespace vorlane::platform
