#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

namespace vorlane::core {

// Whole milliseconds since `start` on the monotonic clock, rounded down, saturating at the largest
// unsigned 64-bit value.
inline std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    if (elapsed <= 0)
        return 0;
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(elapsed) > most ? most : static_cast<std::uint64_t>(elapsed);
}

}  // namespace vorlane::core
