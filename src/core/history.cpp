/*
 * Converts query history entries to and from JSON lines and appends them to a file that is moved
 * aside when it grows too large. Writing builds a record with fixed key order and appends it under
 * the log's lock. Reading goes the other way: a strict parse, then a check of each field, and a
 * line that fails either step yields no entry. The key names in the writer, the field reader and
 * the duplicate-key rule must stay in step.
 */
#include "core/history.hpp"

#include <algorithm>

#include "core/json_fields.hpp"
#include "core/json_write.hpp"
#include "core/private_files.hpp"
#include "core/utc_time.hpp"

#include <cstdio>

namespace vorlane::core {

namespace {

// Stops at the first field that fails and returns its error, so a partly filled entry never
// reaches the caller.
Result<HistoryEntry, FieldError> read_history_entry(const nlohmann::json& value) {
    auto fields = ObjectFields::open(value, "struct HistoryEntry", JsonPointer());
    if (!fields)
        return fail(std::move(fields).error());
    HistoryEntry entry;
    for (auto [key, out] : {std::pair{"timestampMs", &entry.timestamp_ms},
                            std::pair{"elapsedMs", &entry.elapsed_ms}}) {
        auto member = fields->require(key);
        if (!member)
            return fail(std::move(member).error());
        auto number = read_u64(**member, fields->at(key));
        if (!number)
            return fail(std::move(number).error());
        *out = *number;
    }
    for (auto [key, out] : {std::pair{"sql", &entry.sql}, std::pair{"outcome", &entry.outcome}}) {
        auto member = fields->require(key);
        if (!member)
            return fail(std::move(member).error());
        auto text = read_string(**member, fields->at(key));
        if (!text)
            return fail(std::move(text).error());
        *out = std::move(text).value();
    }
    // The writer stores an unknown row count as null, so null must be accepted here before
    // read_u64 sees it. An absent key has the same effect.
    if (const auto* rows = fields->find("rows"); rows && !rows->is_null()) {
        auto number = read_u64(*rows, fields->at("rows"));
        if (!number)
            return fail(std::move(number).error());
        entry.rows = *number;
    }
    if (const auto* error = fields->find("error")) {
        auto text = read_optional_string(*error, fields->at("error"));
        if (!text)
            return fail(std::move(text).error());
        entry.error = std::move(text).value();
    }
    return entry;
}

}  // namespace

HistoryEntry new_history_entry(std::string sql, std::string outcome,
                               std::optional<std::uint64_t> rows, std::uint64_t elapsed_ms) {
    return HistoryEntry{unix_millis(std::chrono::system_clock::now()),
                        std::move(sql),
                        std::move(outcome),
                        rows,
                        elapsed_ms,
                        std::nullopt};
}

// Uses ordered_json because plain json would sort the keys. Absent rows and error are written as
// null, so each record has all six keys.
nlohmann::ordered_json history_entry_json(const HistoryEntry& entry) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["timestampMs"] = entry.timestamp_ms;
    out["sql"] = entry.sql;
    out["outcome"] = entry.outcome;
    out["rows"] = entry.rows ? nlohmann::ordered_json(*entry.rows) : nullptr;
    out["elapsedMs"] = entry.elapsed_ms;
    out["error"] = entry.error ? nlohmann::ordered_json(*entry.error) : nullptr;
    return out;
}

std::filesystem::path history_old_path(const std::filesystem::path& path) {
    auto old = path;
    // Only the last extension is replaced, so "history.jsonl" becomes "history.jsonl.old", but a
    // file named "history.txt" would also become "history.jsonl.old".
    old.replace_extension(".jsonl.old");
    return old;
}

void append_history(const HistoryLog& log, const HistoryEntry& entry) {
    if (!log.path_)
        return;
    const auto& path = *log.path_;
    const std::string line = to_compact_json(history_entry_json(entry));
    std::lock_guard lock(log.mutex_);
    // Done for each entry, so a folder deleted while the program runs is made again. A bare file
    // name has no parent to create.
    if (path.has_parent_path())
        (void)create_private_folders(path.parent_path());
    const auto size = file_size_of(path);
    // A file of exactly 4194304 bytes still takes the entry; one byte more and it is moved first.
    // The rename replaces an earlier old file, so just one is kept. If it fails, the entry is
    // still appended to the large file.
    if (size && *size > HistoryLog::kMoveAsideBytes)
        (void)std::rename(path.c_str(), history_old_path(path).c_str());
    (void)append_line(path, line);
}

std::optional<HistoryEntry> parse_history_line(std::string_view line) {
    // Only the entry's own keys may not repeat; anything else on the line is skipped unread.
    static const DuplicateKeyRule entry_keys = [](std::span<const std::string> path,
                                                  std::string_view key) {
        static constexpr std::string_view kKeys[] = {"timestampMs", "sql",       "outcome",
                                                     "rows",        "elapsedMs", "error"};
        // An empty path means the top level. A second "sql" there makes the line invalid, while
        // {"x":{"sql":1,"sql":2}} as an extra member does no harm.
        return path.empty() &&
               std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
    };
    auto parsed = parse_json_strict(line, entry_keys);
    if (!parsed)
        return std::nullopt;
    auto entry = read_history_entry(*parsed);
    if (!entry)
        return std::nullopt;
    return std::move(entry).value();
}

std::vector<HistoryEntry> parse_history_lines(std::span<const std::string> lines) {
    std::vector<HistoryEntry> entries;
    for (const auto& line : lines) {
        // A damaged line costs only its own entry, so the result may be shorter than the input.
        if (auto entry = parse_history_line(line))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

}  // namespace vorlane::core
