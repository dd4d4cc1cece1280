/*
 * Builds audit entries for tool calls and appends them as JSON lines to one file, along with the
 * time helpers behind them. An AuditLog settles its file path when it is constructed, so its later
 * appends go to the same file. The timestamp inside a line and the time in the file name come from
 * one formatter and are both in UTC.
 */
#include "mcp_audit.hpp"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace vorlane::double_engine {

namespace {

// One clock reading supplies both the calendar fields and the milliseconds, so the fraction
// belongs to the second it follows.
std::string format_time(const char* layout, bool with_ms) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof text, layout, &utc);
    std::string out = text;
    if (with_ms) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
            1000;
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms));
        out += fraction;
    }
    return out;
}

}  // namespace

std::string utc_timestamp() {
    return format_time("%Y-%m-%dT%H:%M:%S", true) + "Z";
}

std::int64_t epoch_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

AuditLog::AuditLog(const std::string& dir) : dir_(dir) {
    // Fixed-width time fields make the names sort by time, as in
    // mcp-20260102T030405.678Z-4242.log; the process id separates servers started in the same
    // millisecond.
    path_ = (std::filesystem::path(dir) / ("mcp-" + format_time("%Y%m%dT%H%M%S", true) + "Z-" +
                                           std::to_string(::getpid()) + ".log"))
                .string();
}

void AuditLog::append(const AuditRecord& record) {
    // The ordered JSON type keeps the keys as listed here, and an absent statement or error is
    // written as null rather than left out.
    nlohmann::ordered_json line = {
        {"timestamp", utc_timestamp()},
        {"tool", record.tool},
        {"mode", record.mode},
        {"decision", record.decision},
        {"query_class", record.query_class},
        {"sql", record.sql ? nlohmann::ordered_json(*record.sql) : nlohmann::ordered_json()},
        {"duration_ms", record.duration_ms},
        {"error", record.error ? nlohmann::ordered_json(*record.error) : nlohmann::ordered_json()}};
    // Calls finish on different threads, so the lock keeps their lines from mixing.
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    std::filesystem::create_directories(dir_, ignored);
    std::ofstream(path_, std::ios::app) << line.dump() << "\n";
}

}  // namespace vorlane::double_engine
