#include "shell/webview_folders.hpp"

namespace vorlane::shell {

Result<WebviewFolders, std::string> webview_folders(const std::string& identifier,
                                                    const platform::EnvironmentLookup& env) {
    auto folders = platform::resolve_app_folders(env);
    if (!folders)
        return fail(folders.error());
    return WebviewFolders{folders->data.parent_path() / identifier / "webview",
                          folders->cache.parent_path() / identifier / "webview"};
}

}  // namespace vorlane::shell
