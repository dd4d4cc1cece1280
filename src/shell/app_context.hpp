#pragma once

#include <string>

#include "base/result.hpp"
#include "shell/app_config.hpp"

namespace vorlane::shell {

// Everything the shell needs before any window exists: identity, window, page permissions and
// the content policy with the page script's digest. Fixed once built.
struct AppContext {
    AppConfig config;
    PagePermissions permissions;
    std::string content_policy;  // the header value sent with the entry page
};

// Builds the context from the configuration and the embedded assets built into the program.
// Fails with a one-line description when the built-in configuration is unreadable or the page
// script is missing or cannot be decompressed (both faults of the build).
Result<AppContext, std::string> generate_context();

}  // namespace vorlane::shell
