#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::core {

// One statement of the operator's query history.
struct HistoryEntry {
    std::uint64_t timestamp_ms = 0;  // milliseconds since 1970, UTC
    std::string sql;
    std::string outcome;  // "ok", "error" or "abandoned"
    std::optional<std::uint64_t> rows;
    std::uint64_t elapsed_ms = 0;
    std::optional<std::string> error;

    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// The writer of history.jsonl: one entry per line, appended under the lock, the file opened anew
// for every entry. Before an append, a file larger than kMoveAsideBytes becomes history.jsonl.old.
class HistoryLog {
  public:
    static constexpr std::uintmax_t kMoveAsideBytes = 4 * 1024 * 1024;

    // `path` absent: entries are dropped.
    explicit HistoryLog(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}
    HistoryLog(const HistoryLog&) = delete;
    HistoryLog& operator=(const HistoryLog&) = delete;

    const std::optional<std::filesystem::path>& path() const noexcept { return path_; }

  private:
    friend void append_history(const HistoryLog&, const HistoryEntry&);

    std::optional<std::filesystem::path> path_;
    mutable std::mutex mutex_;  // makes the size check, move-aside and append of one entry whole
};

// An entry stamped with the current time and no error.
HistoryEntry new_history_entry(std::string sql, std::string outcome,
                               std::optional<std::uint64_t> rows, std::uint64_t elapsed_ms);

// The entry's record: timestampMs, sql, outcome, rows, elapsedMs, error, in that order.
nlohmann::ordered_json history_entry_json(const HistoryEntry& entry);

// Where a full history file is moved: history.jsonl becomes history.jsonl.old.
std::filesystem::path history_old_path(const std::filesystem::path& path);

// Appends one entry as one line. Never fails: a folder, rename, open or write failure loses the
// entry (or leaves the file in place) and the next append tries again. Any thread.
void append_history(const HistoryLog& log, const HistoryEntry& entry);

// The entry one line holds, or nothing when the line is not a valid entry (not a single JSON
// object, a key given twice, a required key missing, a value of the wrong type, or a count that is
// not an integer from 0 to 2^64-1). Other keys are ignored.
std::optional<HistoryEntry> parse_history_line(std::string_view line);

// The entries of the lines that hold valid ones, in line order.
std::vector<HistoryEntry> parse_history_lines(std::span<const std::string> lines);

}  // namespace vorlane::core
