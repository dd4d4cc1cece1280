/*
 * Checks how recent activity is gathered from JSON lines files: one history file for the operator
 * list and a folder of audit logs for the agent list. The last lines of a file are read first and
 * parsed afterwards, so invalid lines use up places and a list can end up shorter than its limit.
 * Audit files are walked from the newest backwards, yet both lists run from oldest to newest. A
 * missing file or folder gives an empty list.
 */
#include "core/activity.hpp"

#include "core/json_write.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

using namespace vorlane::core;
using vorlane::testing::TempFolder;
using vorlane::testing::write_file;

namespace {

// The number becomes the timestamp, so a test can tell which lines were kept.
std::string history_line(int n) {
    return R"({"timestampMs":)" + std::to_string(n) +
           R"(,"sql":"q","outcome":"ok","rows":1,"elapsedMs":1,"error":null})";
}

// Holds just the two keys an audit line needs to be kept; the tool name marks the line.
std::string audit_line(const std::string& tool) {
    return R"({"timestamp":"t","tool":")" + tool + R"("})";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

}  // namespace

TEST(ActivityLimit, DefaultsRaisesAndCaps) {
    // No value means 200, while 0 is raised to 1 and anything above 2000 is cut to it. The largest
    // 64-bit value shows that nothing is narrowed before the comparison.
    EXPECT_EQ(activity_limit(std::nullopt), 200u);
    EXPECT_EQ(activity_limit(0), 1u);
    EXPECT_EQ(activity_limit(7), 7u);
    EXPECT_EQ(activity_limit(2000), 2000u);
    EXPECT_EQ(activity_limit(5000), 2000u);
    EXPECT_EQ(activity_limit(UINT64_MAX), 2000u);
}

TEST(ReadLastLines, SplitsDropsBlanksAndKeepsTheNewest) {
    TempFolder temp;
    const auto path = temp / "f";
    // Only a newline splits, and a carriage return right before it is dropped: "b \r" becomes "b "
    // with its space, while the one inside "c\rx" stays. White space lines vanish, even the one
    // holding the ideographic space U+3000, and the last line needs no newline.
    write_file(path, "a\r\n \t\n\nb \r\n\xE3\x80\x80\nc\rx\nlast");
    EXPECT_EQ(read_last_lines(path, 10, kAuditTailBytes),
              (std::vector<std::string>{"a", "b ", "c\rx", "last"}));
    EXPECT_EQ(read_last_lines(path, 2, kAuditTailBytes),
              (std::vector<std::string>{"c\rx", "last"}));
    write_file(path, "ok\n\xFF\n");
    // One byte that is not valid UTF-8 rejects the whole text, so the good line before it is lost
    // too.
    EXPECT_TRUE(read_last_lines(path, 10, kAuditTailBytes).empty());
    EXPECT_TRUE(read_last_lines(temp / "missing", 10, kAuditTailBytes).empty());
}

TEST(ParseAuditLines, FillsDefaultsAndDropsUnusableLines) {
    const std::vector<std::string> lines = {
        R"({"timestamp":"t1","tool":"run_select_query","mode":"safe","decision":"allow",)"
        R"("query_class":"select","sql":"select 1","duration_ms":12,"error":null,"other":1})",
        R"({"timestamp":"t2","tool":"x","duration_ms":12.5,"mode":5})",
        R"({"timestamp":"t3","tool":"y","duration_ms":-3})",
        R"({"timestamp":"t4"})",
        R"({"timestamp":5,"tool":"z"})",
        R"(["timestamp","tool"])",
        "broken {",
        R"({"timestamp":"t5","tool":"first","tool":"last"})",
    };
    const auto entries = parse_audit_lines(lines);
    // Four of the eight lines survive: t1, t2, t3 and t5. Timestamp and tool must both be strings,
    // which drops t4 and the line with timestamp 5; the array and the broken line go as well.
    ASSERT_EQ(entries.size(), 4u);
    // A repeated key takes its last value.
    EXPECT_EQ(entries[3].tool, "last");
    EXPECT_EQ(entries[0], (AuditEntry{"t1", "run_select_query", "safe", "allow", "select",
                                      "select 1", 12, std::nullopt}));
    // An optional key of the wrong type does not cost the line: mode 5 becomes an empty string,
    // and the duration 12.5, not being a whole number, becomes no value. The negative -3 below is
    // treated alike.
    EXPECT_EQ(entries[1],
              (AuditEntry{"t2", "x", "", "", "", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(entries[2].duration_ms, std::nullopt);
}

TEST(CollectActivity, OperatorListHoldsTheNewestHistoryLines) {
    TempFolder temp;
    std::vector<std::string> lines;
    for (int i = 1; i <= 300; ++i)
        lines.push_back(history_line(i));
    // The blank lines at the end take no places, so the newest 200 of 300 lines are 101 to 300.
    write_file(temp / "history.jsonl", joined(lines) + "\n  \n\n");
    const auto list = collect_activity(std::nullopt, temp / "history.jsonl", 200);
    ASSERT_EQ(list.operator_entries.size(), 200u);
    EXPECT_EQ(list.operator_entries.front().timestamp_ms, 101u);
    EXPECT_EQ(list.operator_entries.back().timestamp_ms, 300u);
    EXPECT_TRUE(list.agent_entries.empty());

    // Invalid lines are dropped after counting.
    lines[299] = lines[298] = lines[150] = "{broken";
    // The broken indexes 150, 298 and 299 all lie in the window 100 to 299, so 200 - 3 = 197
    // entries remain and no older line fills the gaps.
    write_file(temp / "history.jsonl", joined(lines));
    EXPECT_EQ(collect_activity(std::nullopt, temp / "history.jsonl", 200).operator_entries.size(),
              197u);
}

TEST(CollectActivity, AgentListWalksAuditFilesFromTheNewest) {
    TempFolder temp;
    const auto audit = temp / "audit";
    // A folder is skipped although its name ends in .log. The extension must match in case, which
    // excludes d.LOG, and .log alone is a name without an extension.
    std::filesystem::create_directories(audit / "sub.log");
    write_file(audit / "a.log", joined({audit_line("a1"), audit_line("a2"), audit_line("a3")}));
    write_file(audit / "b.log", joined({audit_line("b1"), "not json", audit_line("b2")}));
    write_file(audit / "c.txt", joined({audit_line("c1")}));
    write_file(audit / "d.LOG", joined({audit_line("d1")}));
    write_file(audit / ".log", joined({audit_line("hidden")}));

    const auto tools = [](const ActivityList& list) {
        std::vector<std::string> out;
        for (const auto& entry : list.agent_entries)
            out.push_back(entry.tool);
        return out;
    };
    // Places are counted down by entries from file to file, and each file gives at most as many
    // last lines as places are left. With a limit of 2, b.log gives one entry and a.log is asked
    // for 2 - 1 = 1 line.
    EXPECT_EQ(tools(collect_activity(audit, std::nullopt, 200)),
              (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2"}));
    // b.log yields two of its three lines; a.log then supplies the two still missing.
    EXPECT_EQ(tools(collect_activity(audit, std::nullopt, 4)),
              (std::vector<std::string>{"a2", "a3", "b1", "b2"}));
    // Invalid lines are dropped after counting: b.log's last two lines give one entry.
    EXPECT_EQ(tools(collect_activity(audit, std::nullopt, 2)),
              (std::vector<std::string>{"a3", "b2"}));
    EXPECT_EQ(tools(collect_activity(audit, std::nullopt, 1)), (std::vector<std::string>{"b2"}));
    EXPECT_TRUE(collect_activity(temp / "nowhere", std::nullopt, 200).agent_entries.empty());
}
