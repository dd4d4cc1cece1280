/*
 * Builds the two recent-activity lists from line-based JSON files on disk. The tail of a file is
 * cut into lines, the lines are parsed into entries, and lines that do not parse are dropped
 * without an error. The assistant's list may span several audit files, walked from the greatest
 * name back, while the operator's list comes from one history file. The service at the end holds
 * only the two paths, so each request reads the files again.
 */
#include "core/activity.hpp"

#include "core/json_read.hpp"
#include "core/private_files.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"

#include <algorithm>
#include <iterator>

namespace vorlane::core {

namespace {

// The text after the last full stop, where that full stop is not the first character.
std::string extension_of(const std::string& name) {
    const auto dot = name.rfind('.');
    // "a.log" gives "log" and "a.log.1" gives "1", while ".log" gives nothing because its only
    // full stop comes first.
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

// A missing key and a value of another type both give the empty string, so a record with a numeric
// "mode" is kept with an empty mode.
std::string optional_member_text(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> nullable_member_text(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_string())
        return it->get<std::string>();
    return std::nullopt;
}

std::optional<std::uint64_t> nullable_member_count(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>();
    // Accepts a zero that is held as a signed number. Negative numbers, fractions and other types
    // give nothing, which leaves the count absent but keeps the record.
    if (it->is_number_integer() && it->get<std::int64_t>() == 0)
        return 0;
    return std::nullopt;
}

}  // namespace

std::size_t activity_limit(std::optional<std::uint64_t> requested) {
    if (!requested)
        return kDefaultActivityLimit;
    if (*requested == 0)
        return 1;
    // The cap is applied in 64 bits before the cast, so a huge request cannot wrap to a small
    // number where size_t is narrower.
    return static_cast<std::size_t>(std::min<std::uint64_t>(*requested, kMaxActivityLimit));
}

std::vector<std::string> read_last_lines(const std::filesystem::path& path, std::size_t count,
                                         std::uintmax_t max_bytes) {
    const auto text = read_file_tail(path, max_bytes);
    // The text is compared with its to_valid_utf8 form, so one bad byte discards the whole tail
    // and not just the line it is on.
    if (!text || to_valid_utf8(*text) != *text)
        return {};
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text->size()) {
        auto end = text->find('\n', start);
        const bool has_feed = end != std::string::npos;
        if (!has_feed)
            end = text->size();
        std::string_view line(text->data() + start, end - start);
        // Only a carriage return followed by a line feed belongs to the line ending. A last line
        // without a feed keeps its carriage return.
        if (has_feed && line.ends_with('\r'))
            line.remove_suffix(1);
        if (!is_blank(line))
            lines.emplace_back(line);
        // Without a feed, end is the text's size, so start passes it and the loop stops.
        start = end + 1;
    }
    // Blank lines are already gone, so they do not use up the count. With 5 lines and a count of
    // 3, the first 2 are erased.
    if (lines.size() > count)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    return lines;
}

std::vector<std::filesystem::path> list_audit_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return files;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        // The kind of entry is not checked, so a folder named "x.log" is listed too;
        // read_last_lines then gives no lines for it.
        if (extension_of(it->path().filename().string()) == "log")
            files.push_back(it->path());
    }
    // Directory order is unspecified. collect_activity takes the last path as the newest, so it
    // relies on this sort and on names that sort by age.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<AuditEntry> parse_audit_lines(std::span<const std::string> lines) {
    std::vector<AuditEntry> entries;
    // Audit lines are read as plain JSON values: a repeated key keeps its last value.
    static const DuplicateKeyRule never = [](std::span<const std::string>, std::string_view) {
        return false;
    };
    for (const auto& line : lines) {
        auto parsed = parse_json_strict(line, never);
        if (!parsed || !parsed->is_object())
            continue;
        const auto& object = *parsed;
        auto timestamp = nullable_member_text(object, "timestamp");
        auto tool = nullable_member_text(object, "tool");
        // These two are the only required members. The others fall back to an empty string or to
        // nothing.
        if (!timestamp || !tool)
            continue;
        entries.push_back(AuditEntry{
            std::move(*timestamp), std::move(*tool), optional_member_text(object, "mode"),
            optional_member_text(object, "decision"), optional_member_text(object, "query_class"),
            nullable_member_text(object, "sql"), nullable_member_count(object, "duration_ms"),
            nullable_member_text(object, "error")});
    }
    return entries;
}

// Each audit file is asked only for the entries still lacking. With a limit of 200 and 150 entries
// from the newest file, the next older one is asked for 50 lines. Since lines may be dropped in
// parsing, the loop counts entries, not lines, to decide whether to go on to an older file.
ActivityList collect_activity(const std::optional<std::filesystem::path>& audit_folder,
                              const std::optional<std::filesystem::path>& history_path,
                              std::size_t limit) {
    ActivityList list;
    if (audit_folder) {
        const auto files = list_audit_files(*audit_folder);
        for (auto it = files.rbegin(); it != files.rend() && list.agent_entries.size() < limit;
             ++it) {
            const auto lines =
                read_last_lines(*it, limit - list.agent_entries.size(), kAuditTailBytes);
            auto entries = parse_audit_lines(lines);
            // Files are visited newest first but the list is oldest first, so each older file's
            // entries go in front of those already there.
            list.agent_entries.insert(list.agent_entries.begin(),
                                      std::make_move_iterator(entries.begin()),
                                      std::make_move_iterator(entries.end()));
        }
    }
    if (history_path)
        list.operator_entries =
            parse_history_lines(read_last_lines(*history_path, limit, kHistoryTailBytes));
    return list;
}

namespace {

// Passes each requested limit through activity_limit, so collect_activity gets a value from 1 to
// 2000 whatever the caller sends.
class FileActivity final : public ActivityService {
  public:
    FileActivity(std::optional<std::filesystem::path> audit_folder,
                 std::optional<std::filesystem::path> history_path)
        : audit_folder_(std::move(audit_folder)), history_path_(std::move(history_path)) {}
    ActivityList list(std::optional<std::uint64_t> limit) override {
        return collect_activity(audit_folder_, history_path_, activity_limit(limit));
    }

  private:
    std::optional<std::filesystem::path> audit_folder_;
    std::optional<std::filesystem::path> history_path_;
};

}  // namespace

// The paths are fixed for the life of the service. An absent path leaves its list empty.
std::shared_ptr<ActivityService> file_activity_service(
    std::optional<std::filesystem::path> audit_folder,
    std::optional<std::filesystem::path> history_path) {
    return std::make_shared<FileActivity>(std::move(audit_folder), std::move(history_path));
}

}  // namespace vorlane::core
