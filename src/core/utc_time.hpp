#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vorlane::core {

// Whole milliseconds since 1970-01-01T00:00:00Z, the sub-millisecond part dropped; 0 for a time
// before 1970.
std::uint64_t unix_millis(std::chrono::system_clock::time_point time);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC, milliseconds truncated; a time before 1970 gives
// "1970-01-01T00:00:00.000Z".
std::string utc_timestamp_millis(std::chrono::system_clock::time_point time);

// "YYYYMMDDTHHMMSSZ" in UTC, as used in file names; a time before 1970 counts as 1970.
std::string utc_compact_stamp(std::chrono::system_clock::time_point time);

}  // namespace vorlane::core
