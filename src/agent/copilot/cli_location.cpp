/*
 * Settles which program is started as the CLI, from a configured location or from PATH, and has a
 * separate, stricter test for a path that must be the CLI by name.
 */
#include "agent/copilot/cli_location.hpp"

#include "agent/acp/delegate_texts.hpp"
#include "core/text.hpp"
#include "platform/path_search.hpp"

#include <fmt/format.h>

namespace vorlane::agent::copilot {

namespace texts = delegate::texts;

bool is_cli_file(const std::filesystem::path& path) {
    // The name is compared as written, without following links: /opt/bin/copilot can pass,
    // /opt/bin/copilot-1 and the relative bin/copilot cannot.
    return path.is_absolute() && path.filename() == kCliFileName &&
           platform::is_executable_file(path);
}

Result<std::filesystem::path, core::IpcError> locate_cli(
    const std::optional<std::string>& configured, const std::optional<std::string>& path_variable) {
    if (configured) {
        const std::filesystem::path program(*configured);
        // The error_code overloads do not throw for file system errors; a location that cannot be
        // examined counts as not existing and gets the same message.
        std::error_code error;
        if (std::filesystem::exists(program, error) &&
            !std::filesystem::is_directory(program, error))
            return program;
        return fail(core::IpcError::agent(
            fmt::format(texts::kProgramNotAFile, core::to_valid_utf8(*configured))));
    }
    if (path_variable) {
        if (auto found = platform::find_on_path(kCliFileName, *path_variable))
            return *found;
    }
    return fail(core::IpcError::agent(std::string(texts::kNotOnPath)));
}

}  // namespace vorlane::agent::copilot
