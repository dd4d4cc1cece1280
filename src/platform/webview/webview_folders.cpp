/*
 * Derives the webview's data and cache folders from the application's own, passing on a failure to
 * resolve those.
 */
#include "platform/webview/webview_folders.hpp"

namespace vorlane::platform {

Result<WebviewFolders, std::string> webview_folders(const std::string& identifier,
                                                    const EnvironmentLookup& env) {
    auto folders = resolve_app_folders(env);
    if (!folders)
        return fail(folders.error());
    // The identifier replaces the last path component: /x/app becomes /x/id/webview.
    return WebviewFolders{folders->data.parent_path() / identifier / "webview",
                          folders->cache.parent_path() / identifier / "webview"};
}

}  // namespace vorlane::platform
