#pragma once

#include <filesystem>
#include <string>
#include <system_error>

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

// Creates both folders private to the user (0700, missing ancestors too) before the web view
// writes into them, and makes one left more open by an earlier run private again, so the page's
// storage (the editor tabs' text among it) is as private as the query history. Returns the first
// failure; the folders are private when it returns an empty code.
std::error_code prepare_webview_folders(const WebviewFolders& folders);

}  // namespace vorlane::shell
