#pragma once

#include "core/history.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorlane::core {

// One record of the engine's audit of the assistant's tool calls, as the activity view gets it.
struct AuditEntry {
    std::string timestamp;
    std::string tool;
    std::string mode;
    std::string decision;
    std::string query_class;
    std::optional<std::string> sql;
    std::optional<std::uint64_t> duration_ms;
    std::optional<std::string> error;

    friend bool operator==(const AuditEntry&, const AuditEntry&) = default;
};

// The two recent lists of the activity view, each oldest first.
struct ActivityList {
    std::vector<HistoryEntry> operator_entries;
    std::vector<AuditEntry> agent_entries;
};

inline constexpr std::size_t kDefaultActivityLimit = 200;
inline constexpr std::size_t kMaxActivityLimit = 2000;

// The number of entries per list: absent gives 200, 0 gives 1, more than 2000 gives 2000.
std::size_t activity_limit(std::optional<std::uint64_t> requested);

// How much of the end of each file the lists read: the history up to the size at which it is
// moved aside, an audit file up to a bound that no record comes near.
inline constexpr std::uintmax_t kHistoryTailBytes = HistoryLog::kMoveAsideBytes;
inline constexpr std::uintmax_t kAuditTailBytes = 16 * 1024 * 1024;

// The last `count` lines of the file that are not blank, in file order, unchanged (a carriage
// return before a line feed removed), read from the last `max_bytes` of the file. A file that
// cannot be read (not a regular file among the reasons) or is not valid UTF-8 there gives none.
std::vector<std::string> read_last_lines(const std::filesystem::path& path, std::size_t count,
                                         std::uintmax_t max_bytes);

// The entries of `folder` whose name has the extension "log" exactly, in ascending path order.
// A folder that cannot be listed gives none.
std::vector<std::filesystem::path> list_audit_files(const std::filesystem::path& folder);

// The records of the lines that hold a JSON object with string `timestamp` and `tool`, in line
// order; other lines are dropped.
std::vector<AuditEntry> parse_audit_lines(std::span<const std::string> lines);

// Reads both lists: the newest `limit` audit records, walking the audit files from the newest
// (greatest name) back, and the newest `limit` lines of the history file. Never fails: anything
// unreadable shrinks the lists.
ActivityList collect_activity(const std::optional<std::filesystem::path>& audit_folder,
                              const std::optional<std::filesystem::path>& history_path,
                              std::size_t limit);

// The activity lists, as the commands reach them.
class ActivityService {
  public:
    virtual ~ActivityService() = default;
    // Both lists, `limit` entries each at most (see activity_limit). Never fails.
    virtual ActivityList list(std::optional<std::uint64_t> limit) = 0;
};

// Reads the lists from the engine's audit folder and the history file on each call.
std::shared_ptr<ActivityService> file_activity_service(
    std::optional<std::filesystem::path> audit_folder,
    std::optional<std::filesystem::path> history_path);

}  // namespace vorlane::core
