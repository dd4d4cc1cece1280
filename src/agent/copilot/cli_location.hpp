#pragma once

#include "base/result.hpp"
#include "core/ipc_error.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::agent::copilot {

// The Copilot CLI's own file name.
inline constexpr std::string_view kCliFileName = "copilot";

// The CLI to start. A configured location is the CLI when it exists and is not a folder (links
// followed); PATH is then not searched. Without one, `path_variable` (PATH; absent when unset) is
// searched. Fails with Agent: the configured location is no file, or no CLI is on PATH.
Result<std::filesystem::path, core::IpcError> locate_cli(
    const std::optional<std::string>& configured, const std::optional<std::string>& path_variable);

// Whether `path` is absolute and names an executable regular file called `copilot`.
bool is_cli_file(const std::filesystem::path& path);

}  // namespace vorlane::agent::copilot
