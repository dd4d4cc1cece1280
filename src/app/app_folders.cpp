/*
 * Finds the folders and paths the application starts from. The three per-user folders go through
 * resolve, which picks one member of the platform's folder set and puts the identifier in place of
 * its last component; the home folder and the executable path come back empty when they cannot be
 * found.
 */
#include "app/app_folders.hpp"

#include <system_error>

#include <fmt/format.h>

#include "app/app_texts.hpp"
#include "platform/folders.hpp"

namespace vorlane::app {
namespace {

// One of the per-user folders by the XDG rules (an unset, empty or relative variable gives the
// default under the home folder), named by `identifier`.
Result<std::filesystem::path, FolderError> resolve(
    std::filesystem::path platform::AppFolders::*which, const char* what,
    const std::string& identifier) {
    auto folders = platform::resolve_app_folders(&platform::process_environment);
    if (!folders)
        return fail(FolderError(fmt::format(texts::kFolderUnresolved, what, folders.error())));
    // Only the last component changes: /home/u/.config/one with the identifier "two" gives
    // /home/u/.config/two.
    return ((*folders).*which).parent_path() / identifier;
}

}  // namespace

Result<std::filesystem::path, FolderError> config_folder(const std::string& identifier) {
    return resolve(&platform::AppFolders::config, texts::kConfigurationFolder, identifier);
}

Result<std::filesystem::path, FolderError> data_folder(const std::string& identifier) {
    return resolve(&platform::AppFolders::data, texts::kDataFolder, identifier);
}

Result<std::filesystem::path, FolderError> cache_folder(const std::string& identifier) {
    return resolve(&platform::AppFolders::cache, texts::kCacheFolder, identifier);
}

std::optional<std::filesystem::path> home_folder() {
    auto home = platform::home_folder(&platform::process_environment);
    // The reason for the failure is dropped here, unlike in resolve, which puts it in the error
    // text.
    if (!home)
        return std::nullopt;
    return *home;
}

std::optional<std::filesystem::path> executable_path() {
    std::error_code error;
    // On Linux this link names the running program's file. The error_code overload reports a
    // failed read without throwing.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty())
        return std::nullopt;
    return path;
}

}  // namespace vorlane::app
