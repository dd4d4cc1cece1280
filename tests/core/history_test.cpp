/*
 * Checks the statement history from a single entry up to the log on disk. Entries are built here,
 * turned into JSON or appended to a log in a temporary folder, then read back as text, split into
 * lines and parsed again, so writer and reader are held to one format. The tests take no result
 * from an append and judge it by what the files hold afterwards. The parser tests work on
 * handwritten lines and touch no disk.
 */
#include "core/history.hpp"

#include "core/json_write.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <thread>

using namespace vorlane::core;
using vorlane::testing::read_file;
using vorlane::testing::TempFolder;
using vorlane::testing::write_file;

namespace {

// The newline that ends the text adds no empty item, but a blank line in the middle does, so the
// size of the result also shows stray blank lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The fixed time and counts let the expected JSON be written out literally; tests that need
// another outcome change the entry afterwards.
HistoryEntry sample_entry(std::string sql) {
    return HistoryEntry{1741940102789, std::move(sql), "ok", 3, 12, std::nullopt};
}

}  // namespace

TEST(HistoryEntry, WritesItsRecordInKeyOrder) {
    auto entry = sample_entry("select 1");
    // The comparison is on text, so a changed key order fails here even though the JSON would mean
    // the same.
    EXPECT_EQ(to_compact_json(history_entry_json(entry)),
              R"({"timestampMs":1741940102789,"sql":"select 1","outcome":"ok","rows":3,)"
              R"("elapsedMs":12,"error":null})");
    // An empty optional has to appear as null rather than drop its key, so both shapes of the
    // record carry the same six keys.
    entry.rows.reset();
    entry.outcome = "error";
    entry.error = "bad";
    EXPECT_EQ(to_compact_json(history_entry_json(entry)),
              R"({"timestampMs":1741940102789,"sql":"select 1","outcome":"error","rows":null,)"
              R"("elapsedMs":12,"error":"bad"})");
}

TEST(HistoryEntry, NewEntryIsStampedNow) {
    // Taken before the entry is made and cut to whole milliseconds. Both moments can fall in the
    // same millisecond, hence the check for greater or equal.
    const auto before =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
    const auto entry = new_history_entry("x", "abandoned", std::nullopt, 0);
    EXPECT_GE(entry.timestamp_ms, before);
    EXPECT_EQ(entry.error, std::nullopt);
    EXPECT_EQ(entry.outcome, "abandoned");
}

TEST(AppendHistory, MultiLineStatementStaysOnOneLineAndReadsBack) {
    TempFolder temp;
    // The "roaming" folder does not exist yet, so the append has to create it before it can write.
    HistoryLog log(temp / "roaming/history.jsonl");
    // The statement holds quotes, a line break, a tab and a two-byte character. A raw line break
    // would split the record in two and make it unreadable for a parser that works line by line.
    const auto entry = sample_entry("select \"a\"\n  from t;\t-- \xC3\xA9");
    append_history(log, entry);
    const auto lines = lines_of(read_file(*log.path()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(parse_history_lines(lines), std::vector<HistoryEntry>{entry});
}

TEST(AppendHistory, MovesAsideOnlyFilesLargerThanFourMiB) {
    TempFolder temp;
    HistoryLog log(temp / "history.jsonl");
    write_file(*log.path(), "");
    // Stretches the empty file to exactly the limit without writing any data; the added bytes read
    // as zeros.
    ASSERT_EQ(::truncate(log.path()->c_str(), HistoryLog::kMoveAsideBytes), 0);
    write_file(history_old_path(*log.path()), "previous generation\n");

    // The size is tested before the write and must exceed the limit, so a file exactly at the
    // limit still takes this entry and grows past it. The older generation stays as it was.
    append_history(log, sample_entry("at the limit"));
    EXPECT_GT(std::filesystem::file_size(*log.path()), HistoryLog::kMoveAsideBytes);
    EXPECT_EQ(read_file(history_old_path(*log.path())), "previous generation\n");

    // Now the file is over the limit: it replaces the old generation, and this entry starts a new
    // file on its own.
    append_history(log, sample_entry("fresh"));
    const auto lines = lines_of(read_file(*log.path()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(parse_history_lines(lines)[0].sql, "fresh");
    EXPECT_GT(std::filesystem::file_size(history_old_path(*log.path())),
              HistoryLog::kMoveAsideBytes);
    EXPECT_EQ(history_old_path(*log.path()).filename(), "history.jsonl.old");
}

TEST(AppendHistory, WithoutPathOrFolderNothingBreaks) {
    append_history(HistoryLog(std::nullopt), sample_entry("x"));
    TempFolder temp;
    write_file(temp / "file", "");
    // The parent of this path is a regular file, so neither the folder nor the log can be created.
    HistoryLog blocked(temp / "file/history.jsonl");
    append_history(blocked, sample_entry("x"));  // lost, silently
    EXPECT_EQ(read_file(temp / "file"), "");
}

TEST(AppendHistory, ConcurrentAppendsKeepWholeLines) {
    TempFolder temp;
    HistoryLog log(temp / "history.jsonl");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log] {
            // Four threads with 50 entries give 200 lines of over 1000 bytes. Writes that
            // interleaved would leave fragments, which show up as a wrong line count or as lines
            // that do not parse.
            for (int i = 0; i < 50; ++i)
                append_history(log, sample_entry(std::string(1000, 's')));
        });
    for (auto& thread : threads)
        thread.join();
    const auto lines = lines_of(read_file(*log.path()));
    EXPECT_EQ(lines.size(), 200u);
    EXPECT_EQ(parse_history_lines(lines).size(), 200u);
}

TEST(ParseHistoryLines, AcceptsOnlyValidEntries) {
    // Has no braces and lacks elapsedMs, so a case can supply the last required key itself and add
    // whatever it wants to test.
    const std::string base = R"("timestampMs":5,"sql":"s","outcome":"ok")";
    struct Case {
        std::string line;
        bool valid;
    };
    // A repeated key is refused when the record uses it, such as sql, but tolerated when it is
    // unknown or lies inside an unknown value. Numbers must be whole and fit 64 bits:
    // 18446744073709551616 is one too many, and 1e2 is refused although it equals 100.
    const Case cases[] = {
        {"{" + base + R"(,"elapsedMs":1})", true},
        {" \t{" + base + R"(,"elapsedMs":1,"rows":null,"error":null} )", true},
        {"{" + base + R"(,"elapsedMs":1,"extra":{"any":[1,"x"]}})", true},
        {"{" + base + R"(,"elapsedMs":1,"rows":-1})", false},
        {"{" + base + R"(,"elapsedMs":2.5})", false},
        {"{" + base + R"(,"elapsedMs":1e2})", false},
        {"{" + base + R"(,"elapsedMs":18446744073709551616})", false},
        {"{" + base + R"(,"elapsedMs":1,"sql":"again"})", false},
        {"{" + base + R"(,"elapsedMs":1,"extra":1,"extra":2})", true},
        {"{" + base + R"(,"elapsedMs":1,"extra":{"a":1,"a":2}})", true},
        {"{" + base + R"(,"elapsedMs":1} x)", false},
        {"{" + base + "}", false},
        {R"({"timestampMs":5,"sql":1,"outcome":"ok","elapsedMs":1})", false},
        {"{" + base + R"(,"elapsedMs":1,"error":5})", false},
        {"", false},
        {"not json", false},
        {R"([5,"s","ok",null,1,null])", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_history_line(c.line).has_value(), c.valid) << c.line;

    // Leaving out rows and error reads the same as giving them as null.
    const auto entry = parse_history_line("{" + base + R"(,"elapsedMs":1})");
    EXPECT_EQ(entry->rows, std::nullopt);
    EXPECT_EQ(entry->error, std::nullopt);
}

// A damaged line costs that line alone: of four lines the second and third are dropped, and the
// others keep their order.
TEST(ParseHistoryLines, SkipsBadLinesAndKeepsReading) {
    const std::vector<std::string> lines = {
        R"({"timestampMs":1,"sql":"a","outcome":"ok","elapsedMs":1})", "", "garbage",
        R"({"timestampMs":2,"sql":"b","outcome":"ok","elapsedMs":1})"};
    const auto entries = parse_history_lines(lines);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].sql, "a");
    EXPECT_EQ(entries[1].sql, "b");
}
