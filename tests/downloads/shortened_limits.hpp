#pragma once

// The stores' limits shortened for tests against a peer that never answers: in each case one
// limit ends the download and the other would wait an hour.

#include "downloads/store_clients.hpp"

#include <chrono>

namespace vorlane::testing {

struct ShortenedLimit {
    const char* limit;  // which one ends the download
    downloads::StoreLimits limits;
};

inline const ShortenedLimit kEachLimitShortened[] = {
    {"the whole request's", {std::chrono::milliseconds(300), std::chrono::hours(1)}},
    {"the connection's", {std::chrono::hours(1), std::chrono::milliseconds(300)}},
};

// How long a store call with shortened limits may take: far above those limits and below the
// real ones, so a store that kept its real limits misses it.
inline constexpr auto kShortenedLimitGuard = std::chrono::seconds(5);

}  // namespace vorlane::testing
