#pragma once

#include "core/json_write.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace vorlane::core {

enum class LogLevel : std::uint8_t { Info, Warn, Error };

// "info", "warn" or "error".
std::string_view log_level_text(LogLevel level);

// The diagnostic log of one run: one JSON object per line in one file. It keeps no file open; each
// record opens, appends and closes under the lock.
class AppLog {
  public:
    // Longest string value in a record, in characters.
    static constexpr std::size_t kMaxStringChars = 16000;
    // A file larger than this receives no more records.
    static constexpr std::uintmax_t kMaxFileBytes = 16'777'215;
    // Earlier log files kept when a run opens its log.
    static constexpr std::size_t kKeptEarlierFiles = 19;

    explicit AppLog(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    // This run's log file; nothing when its folder could not be created.
    const std::optional<std::filesystem::path>& path() const noexcept { return path_; }

  private:
    friend void log_event(const AppLog&, LogLevel, std::string_view, const nlohmann::json&);

    std::optional<std::filesystem::path> path_;
    mutable std::mutex mutex_;  // serialises the size check and append of one record
};

// Creates the logs folder, deletes all but the 19 newest earlier log files, names this run's file
// "vorlane_workbench_YYYYMMDDTHHMMSSZ.log" from `now` and writes `app_started` to it. Never
// fails: a folder that cannot be created gives a log without a path, which discards every record.
std::shared_ptr<AppLog> open_app_log(const std::filesystem::path& logs_folder,
                                     std::chrono::system_clock::time_point now);

// The same, at the current time.
std::shared_ptr<AppLog> open_app_log(const std::filesystem::path& logs_folder);

// Appends one record: timestamp, level, event, then the members of `fields` (when it is an object)
// in byte order of their keys, leaving out top-level nulls and the three reserved keys, with every
// string cut to 16000 characters. Never fails; write failures lose the record. Any thread.
void log_event(const AppLog& log, LogLevel level, std::string_view event,
               const nlohmann::json& fields);

// A copy of `value` in which every string (not the keys) is cut to 16000 characters.
nlohmann::json clip_json_strings(const nlohmann::json& value);

// The line of one record, without its line feed (exposed for tests).
std::string format_log_record(std::chrono::system_clock::time_point time, LogLevel level,
                              std::string_view event, const nlohmann::json& fields);

}  // namespace vorlane::core
