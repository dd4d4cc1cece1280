/*
 * Finds a program by name in the absolute folders of a PATH value. The value is split into
 * folders, and the first one whose entry passes the executable test wins.
 */
#include "platform/path_search.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace vorlane::platform {

bool is_executable_file(const std::filesystem::path& path) {
    struct stat info {};
    // Folders usually carry the execute bit too, so access alone would accept them.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::filesystem::path> split_path_variable(std::string_view value) {
    std::vector<std::filesystem::path> folders;
    for (;;) {
        const auto colon = value.find(':');
        const auto entry = value.substr(0, colon);
        // "/usr/bin::bin:/opt/bin" gives /usr/bin and /opt/bin.
        if (!entry.empty() && entry.front() == '/')
            folders.emplace_back(std::string(entry));
        if (colon == std::string_view::npos)
            return folders;
        value.remove_prefix(colon + 1);
    }
}

std::optional<std::filesystem::path> find_on_path(std::string_view name,
                                                  std::string_view path_variable) {
    for (const auto& folder : split_path_variable(path_variable)) {
        // An absolute name replaces the folder here, as the path operator defines it.
        auto candidate = folder / name;
        if (is_executable_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

}  // namespace vorlane::platform
