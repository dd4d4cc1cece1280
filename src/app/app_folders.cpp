#include "app/app_folders.hpp"

#include <glib.h>

#include <system_error>

namespace vorlane::app {
namespace {

// GLib applies the XDG rules: the variable when it holds an absolute path, else the default
// below the home folder.
Result<std::filesystem::path, FolderError> below(const char* base, const char* what,
                                                 const std::string& identifier) {
    if (base == nullptr || base[0] != '/')
        return fail(FolderError("Could not resolve the ") + what + " folder.");
    return std::filesystem::path(base) / identifier;
}

}  // namespace

Result<std::filesystem::path, FolderError> config_folder(const std::string& identifier) {
    return below(g_get_user_config_dir(), "configuration", identifier);
}

Result<std::filesystem::path, FolderError> data_folder(const std::string& identifier) {
    return below(g_get_user_data_dir(), "data", identifier);
}

Result<std::filesystem::path, FolderError> cache_folder(const std::string& identifier) {
    return below(g_get_user_cache_dir(), "cache", identifier);
}

std::optional<std::filesystem::path> home_folder() {
    const char* home = g_get_home_dir();
    if (home == nullptr || home[0] != '/')
        return std::nullopt;
    return std::filesystem::path(home);
}

std::optional<std::filesystem::path> executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty())
        return std::nullopt;
    return path;
}

}  // namespace vorlane::app
