#include "agent/copilot/cli_location.hpp"

#include "agent/acp/delegate_texts.hpp"
#include "core/text.hpp"

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vorlane::agent::copilot {

namespace {

bool is_executable_regular_file(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> search_path_for_cli(std::string_view path_variable) {
    while (true) {
        const auto colon = path_variable.find(':');
        const std::filesystem::path folder(path_variable.substr(0, colon));
        if (folder.is_absolute()) {
            auto candidate = folder / kCliFileName;
            if (is_executable_regular_file(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        path_variable.remove_prefix(colon + 1);
    }
}

bool is_cli_file(const std::filesystem::path& path) {
    return path.is_absolute() && path.filename() == kCliFileName &&
           is_executable_regular_file(path);
}

Result<std::filesystem::path, core::IpcError> locate_cli(
    const std::optional<std::string>& configured, const std::optional<std::string>& path_variable) {
    if (configured) {
        const std::filesystem::path program(*configured);
        std::error_code error;
        if (std::filesystem::exists(program, error) &&
            !std::filesystem::is_directory(program, error))
            return program;
        return fail(core::IpcError::agent(
            fmt::format(fmt::runtime(texts::kProgramNotAFile), core::to_valid_utf8(*configured))));
    }
    if (path_variable) {
        if (auto found = search_path_for_cli(*path_variable))
            return *found;
    }
    return fail(core::IpcError::agent(std::string(texts::kNotOnPath)));
}

}  // namespace vorlane::agent::copilot
