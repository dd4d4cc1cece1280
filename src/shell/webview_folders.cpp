#include "shell/webview_folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/private_files.hpp"

namespace vorlane::shell {
namespace {

// Creates `folder` as 0700, or takes the group's and others' access from an existing one of ours.
// A symbolic link is left alone: where it points is the user's choice.
std::error_code make_private_folder(const std::filesystem::path& folder) {
    if (auto error = core::create_private_folders(folder))
        return error;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return {errno, std::system_category()};
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) == 0)
        return {};
    if (::chmod(folder.c_str(), info.st_mode & 0700) != 0)
        return {errno, std::system_category()};
    return {};
}

}  // namespace

Result<WebviewFolders, std::string> webview_folders(const std::string& identifier,
                                                    const platform::EnvironmentLookup& env) {
    auto folders = platform::resolve_app_folders(env);
    if (!folders)
        return fail(folders.error());
    return WebviewFolders{folders->data.parent_path() / identifier / "webview",
                          folders->cache.parent_path() / identifier / "webview"};
}

std::error_code prepare_webview_folders(const WebviewFolders& folders) {
    if (auto error = make_private_folder(folders.data))
        return error;
    return make_private_folder(folders.cache);
}

}  // namespace vorlane::shell
