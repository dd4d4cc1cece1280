/*
 * Turns clock times into UTC text. Both formatters go through split_utc, which relies on
 * unix_millis to clamp times before 1970 to zero, so neither has to deal with negative values.
 */
#include "core/utc_time.hpp"

#include <fmt/format.h>

#include <ctime>

namespace vorlane::core {

namespace {

struct UtcParts {
    std::tm calendar{};
    unsigned millis = 0;
};

UtcParts split_utc(std::chrono::system_clock::time_point time) {
    const std::uint64_t total_ms = unix_millis(time);
    UtcParts parts;
    // For 1500 ms this gives second 1, and the remainder below gives 500.
    const std::time_t seconds = static_cast<std::time_t>(total_ms / 1000);
    parts.millis = static_cast<unsigned>(total_ms % 1000);
    // gmtime_r fills the caller's structure, so threads share no static buffer.
    gmtime_r(&seconds, &parts.calendar);
    return parts;
}

}  // namespace

std::uint64_t unix_millis(std::chrono::system_clock::time_point time) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::string utc_timestamp_millis(std::chrono::system_clock::time_point time) {
    const auto p = split_utc(time);
    // tm_year counts from 1900 and tm_mon from 0: January 2024 is held as 124 and 0.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", p.calendar.tm_year + 1900,
                       p.calendar.tm_mon + 1, p.calendar.tm_mday, p.calendar.tm_hour,
                       p.calendar.tm_min, p.calendar.tm_sec, p.millis);
}

std::string utc_compact_stamp(std::chrono::system_clock::time_point time) {
    const auto p = split_utc(time);
    // Without milliseconds, times within the same second give equal stamps, so callers needing
    // unique names must add to them.
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", p.calendar.tm_year + 1900,
                       p.calendar.tm_mon + 1, p.calendar.tm_mday, p.calendar.tm_hour,
                       p.calendar.tm_min, p.calendar.tm_sec);
}

}  // namespace vorlane::core
