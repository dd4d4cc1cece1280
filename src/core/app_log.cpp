/*
 * Writes a run's diagnostic records as JSON lines and keeps the number of old log files bounded.
 * Opening a log creates the folder, prunes earlier files, picks a name from the time and writes
 * the first record. Later records are formatted outside the lock and then, under it, checked
 * against the size limit and appended. Failures are swallowed along the way, so logging does not
 * stop its caller.
 */
#include "core/app_log.hpp"

#include "core/private_files.hpp"
#include "core/text.hpp"
#include "core/utc_time.hpp"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorlane::core {

namespace {

// Used both to name a new file and to recognise earlier ones. If it changes, files with the former
// prefix are no longer pruned.
constexpr std::string_view kFilePrefix = "vorlane_workbench_";

#if defined(__x86_64__)
constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArch = "aarch64";
#else
constexpr std::string_view kArch = "unknown";
#endif

// The text after the last full stop, where that full stop is not the first character.
std::string_view extension_of(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

// This test decides what pruning may delete, so other files in the logs folder are left alone.
bool is_earlier_log_name(const std::string& name) {
    return to_valid_utf8(name) == name && name.starts_with(kFilePrefix) &&
           extension_of(name) == "log";
}

// Deletes all but the newest kept files among the earlier logs. Folders whose names fit are
// counted but never removed: unlink refuses them.
void prune_earlier_logs(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return;
    std::vector<std::filesystem::path> earlier;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        if (is_earlier_log_name(it->path().filename().string()))
            earlier.push_back(it->path());
    }
    // This return also protects the subtraction below: the sizes are unsigned, and fewer than 19
    // files would wrap to a huge excess.
    if (earlier.size() <= AppLog::kKeptEarlierFiles)
        return;
    // The names differ only in a fixed-width UTC stamp, year first, so path order is age order.
    // With 22 files the excess is 3 and the first three, the oldest, are deleted.
    std::sort(earlier.begin(), earlier.end());
    const auto excess = earlier.size() - AppLog::kKeptEarlierFiles;
    for (std::size_t i = 0; i < excess; ++i)
        ::unlink(earlier[i].c_str());
}

// Keeps a caller's fields from repeating a key that format_log_record has already written.
bool is_reserved_key(std::string_view key) {
    return key == "timestamp" || key == "level" || key == "event";
}

}  // namespace

std::string_view log_level_text(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warn";
        case LogLevel::Error:
            return "error";
    }
    // Reached only for a value outside the enumerators.
    return "info";
}

nlohmann::json clip_json_strings(const nlohmann::json& value) {
    if (value.is_string())
        return truncate_chars(value.get_ref<const std::string&>(), AppLog::kMaxStringChars);
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value)
            out.push_back(clip_json_strings(element));
        return out;
    }
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, member] : value.items())
            out[key] = clip_json_strings(member);
        return out;
    }
    // Numbers, booleans and nulls pass through as they are, so nulls inside nested values stay in
    // the record.
    return value;
}

// The line is put together by hand because nlohmann::json sorts its keys, and timestamp, level and
// event must come first. With the fields {"b":null,"a":1}, the text after the event is ,"a":1 and
// the closing brace.
std::string format_log_record(std::chrono::system_clock::time_point time, LogLevel level,
                              std::string_view event, const nlohmann::json& fields) {
    std::string line = "{\"timestamp\":";
    line += json_quote(utc_timestamp_millis(time));
    line += ",\"level\":";
    line += json_quote(log_level_text(level));
    line += ",\"event\":";
    line += json_quote(event);
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) {
            if (is_reserved_key(key) || value.is_null())
                continue;
            line += ',';
            line += json_quote(key);
            line += ':';
            line += to_compact_json(clip_json_strings(value));
        }
    }
    line += '}';
    return line;
}

void log_event(const AppLog& log, LogLevel level, std::string_view event,
               const nlohmann::json& fields) {
    if (!log.path_)
        return;
    // Built before the lock, so records of different threads may land slightly out of order.
    const std::string line =
        format_log_record(std::chrono::system_clock::now(), level, event, fields);
    std::lock_guard lock(log.mutex_);
    const auto size = file_size_of(*log.path_);
    // The size is checked before the append, so the last record accepted may carry the file past
    // the limit. An unknown size does not block the append.
    if (size && *size > AppLog::kMaxFileBytes)
        return;
    (void)append_line(*log.path_, line);
}

std::shared_ptr<AppLog> open_app_log(const std::filesystem::path& logs_folder,
                                     std::chrono::system_clock::time_point now) {
    // A true result means failure here. The log without a path makes log_event return at once.
    if (create_private_folders(logs_folder))
        return std::make_shared<AppLog>(std::nullopt);
    // Pruning comes before this run's first record, so its own new file is not among those
    // counted: up to 19 earlier files stay beside it.
    prune_earlier_logs(logs_folder);
    const std::string name = std::string(kFilePrefix) + utc_compact_stamp(now) + ".log";
    auto log = std::make_shared<AppLog>(logs_folder / name);
    log_event(*log, LogLevel::Info, "app_started",
              {{"version", VORLANE_VERSION}, {"os", "linux"}, {"arch", kArch}});
    return log;
}

std::shared_ptr<AppLog> open_app_log(const std::filesystem::path& logs_folder) {
    return open_app_log(logs_folder, std::chrono::system_clock::now());
}

}  // namespace vorlane::core
