#pragma once

#include <filesystem>
#include <string>

#include "base/result.hpp"
#include "platform/folders.hpp"

namespace vorlane::shell {

// Where the web view keeps the page's browser storage and its cache.
struct WebviewFolders {
    std::filesystem::path data;   // <data folder>/<identifier>/webview
    std::filesystem::path cache;  // <cache folder>/<identifier>/webview
};

// The view's folders under the per-user data and cache folders named by `identifier`, by the same
// XDG rules as the rest of the program (a relative variable is ignored). Creates nothing. Fails
// with the resolver's sentence when no home folder can be found.
Result<WebviewFolders, std::string> webview_folders(const std::string& identifier,
                                                    const platform::EnvironmentLookup& env);

}  // namespace vorlane::shell
