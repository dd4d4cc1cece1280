#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/result.hpp"
#include "shell/app_context.hpp"

namespace vorlane::app {

// The stack of the thread that builds the application context.
inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// Why the context could not be had; both end the process with code 101.
struct ContextFailure {
    enum class Kind { ThreadNotCreated, CreationFailed };
    Kind kind;
    std::string detail;
};

// Runs `build` on a new thread with an 8 MiB stack and waits for it. A build that fails or throws
// is a CreationFailed; a thread that cannot be started is ThreadNotCreated with the system error.
Result<shell::AppContext, ContextFailure> build_context_on_thread(
    std::function<Result<shell::AppContext, std::string>()> build);

// The line written to standard error for `failure`, without its line feed.
std::string context_failure_line(const ContextFailure& failure);

}  // namespace vorlane::app
