#pragma once

#include <chrono>
#include <cstddef>

namespace vorlane::engine {

// The monotonic clock of every lifecycle deadline.
using Clock = std::chrono::steady_clock;

// Every time limit and count of the engine's lifecycle, in one place. Tests shorten them.
struct EngineLimits {
    std::chrono::milliseconds version_check{10'000};
    std::chrono::milliseconds readiness_attempt{15'000};  // from just after each spawn
    std::chrono::milliseconds probe_connect{300};
    std::chrono::milliseconds probe_pause{50};
    std::chrono::milliseconds stop_wait{5'000};  // after a kill request
    int spawn_attempts = 3;
    std::size_t failure_tail_lines = 40;
};

}  // namespace vorlane::engine
