/*
 * Checks the application log: how a record becomes one JSON line, how long strings are clipped,
 * how a log file is opened and earlier ones pruned, and how records are appended. Opening names
 * the file from the start time and writes the first record, so a fresh log is not empty. Appending
 * stops without an error once the file has passed its size cap. Fixed times make names and
 * timestamps predictable, and each test that touches files works in a temporary folder of its own.
 */
#include "core/app_log.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace vorlane::core;
using vorlane::testing::read_file;
using vorlane::testing::TempFolder;
using vorlane::testing::write_file;

namespace {

std::chrono::system_clock::time_point at_millis(std::int64_t ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// A set, because the iterator gives no fixed order. Folders are listed along with files.
std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(LogRecord, WritesFixedKeysThenFieldsInByteOrder) {
    // 2025-03-14T08:15:02.789Z
    const auto time = at_millis(1741940102789);
    // Fields named like the fixed keys lose to them. A null is left out only at the top level:
    // gone vanishes, while the nulls inside nested stay. Byte order puts upper case first, so
    // Alpha comes before nested and zeta.
    const nlohmann::json fields = {{"zeta", 1},
                                   {"Alpha", "A"},
                                   {"event", "ignored"},
                                   {"level", "ignored"},
                                   {"timestamp", "ignored"},
                                   {"gone", nullptr},
                                   {"nested", {{"n", nullptr}, {"list", {nullptr, "x"}}}}};
    EXPECT_EQ(format_log_record(time, LogLevel::Warn, "notice", fields),
              R"({"timestamp":"2025-03-14T08:15:02.789Z","level":"warn","event":"notice",)"
              R"("Alpha":"A","nested":{"list":[null,"x"],"n":null},"zeta":1})");
}

TEST(LogRecord, FieldsThatAreNotAnObjectAddNothing) {
    // Five milliseconds before the epoch is written as the epoch itself, not as a time in 1969.
    EXPECT_EQ(format_log_record(at_millis(-5), LogLevel::Error, "x", nlohmann::json::array({1})),
              R"({"timestamp":"1970-01-01T00:00:00.000Z","level":"error","event":"x"})");
}

TEST(LogRecord, EscapesControlCharactersAndKeepsUtf8) {
    const nlohmann::json fields = {{"text", "q\"b\\\n\t\x01\x1f\x7f\xC3\xA9/"}};
    const auto line = format_log_record(at_millis(0), LogLevel::Info, "e", fields);
    EXPECT_TRUE(line.ends_with(R"("text":"q\"b\\\n\t\u0001\u001f)"
                               "\x7f\xC3\xA9/\"}"))
        << line;
}

TEST(ClipJsonStrings, CutsEveryStringButNoKey) {
    // 16000 characters is the longest string kept whole; one more and it is cut to 16000, with
    // three dots added after the cut.
    const std::string exact(16000, 'a');
    const std::string over(16001, 'b');
    // Each of these characters takes two bytes. The cut leaves 16000 x 2 = 32000 bytes, so the
    // limit counts characters and does not split one.
    std::string wide;
    for (int i = 0; i < 16001; ++i)
        wide += "\xC3\xA9";
    const nlohmann::json value = {{over, {exact, over, 5, true, nullptr}}, {"w", wide}};
    const auto clipped = clip_json_strings(value);
    EXPECT_TRUE(clipped.contains(over));
    EXPECT_EQ(clipped[over][0], exact);
    EXPECT_EQ(clipped[over][1], over.substr(0, 16000) + "...");
    EXPECT_EQ(clipped[over][2], 5);
    EXPECT_EQ(clipped["w"], wide.substr(0, 32000) + "...");
}

TEST(OpenAppLog, NamesFileFromStartTimeAndWritesAppStarted) {
    TempFolder temp;
    const auto logs = temp / "roaming/logs";
    const auto log = open_app_log(logs, at_millis(1741940102789));
    ASSERT_TRUE(log->path());
    // The name stops at whole seconds: 08:15:02.789 becomes T081502Z.
    EXPECT_EQ(*log->path(), logs / "vorlane_workbench_20250314T081502Z.log");
    const auto lines = lines_of(read_file(*log->path()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(
        R"("level":"info","event":"app_started","arch":"x86_64","os":"linux","version":"0.1.0"})"))
        << lines[0];

    struct stat info {};
    ASSERT_EQ(::stat(logs.c_str(), &info), 0);
    // Both the created folder and the file are open to their owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(log->path()->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(OpenAppLog, TwoRunsInOneSecondShareTheFile) {
    TempFolder temp;
    // The times .100 and .900 fall in the same second and so give the same name. The second run
    // appends instead of truncating, which leaves one app_started line from each.
    const auto first = open_app_log(temp.path(), at_millis(1741940102100));
    const auto second = open_app_log(temp.path(), at_millis(1741940102900));
    EXPECT_EQ(first->path(), second->path());
    EXPECT_EQ(lines_of(read_file(*first->path())).size(), 2u);
}

TEST(OpenAppLog, UncreatableFolderGivesLogWithoutPath) {
    TempFolder temp;
    // A regular file where a folder is needed makes the creation fail whatever the user's rights
    // are.
    write_file(temp / "blocker", "x");
    const auto log = open_app_log(temp / "blocker/logs");
    EXPECT_FALSE(log->path());
    log_event(*log, LogLevel::Info, "ignored", nlohmann::json::object());  // must not crash
}

TEST(OpenAppLog, PrunesOnlyFilesBeyondTheNineteenNewest) {
    TempFolder temp;
    // The days run from 10 to 34, past the end of the month, which does not matter because names
    // are ordered as text.
    for (int i = 10; i < 35; ++i)
        write_file(temp / ("vorlane_workbench_200001" + std::to_string(i) + "T000000Z.log"), "");
    // Folders whose names fit count in the order but are never removed.
    std::filesystem::create_directory(temp / "vorlane_workbench_000.log");
    // Names that do not fit are left alone.
    for (const char* other : {"vorlane_workbench_a.LOG", "Vorlane_workbench_a.log", "other.log"})
        write_file(temp / other, "");
    // This name fits the pattern and sorts after the digits, so it counts among the newest and
    // takes one of the nineteen places.
    write_file(temp / "vorlane_workbench_notes.log", "");

    const auto log = open_app_log(temp.path(), at_millis(1741940102789));
    const auto names = names_in(temp.path());

    // 27 earlier logs (25 dated, the folder, notes): the 8 smallest names go, folders excepted.
    EXPECT_TRUE(names.contains("vorlane_workbench_000.log"));
    // 27 - 19 = 8 names are beyond the limit. The folder is the smallest of them and stays, so
    // seven files go, 10 to 16. Its place is not passed on to file 17.
    for (int i = 10; i < 17; ++i)
        EXPECT_FALSE(
            names.contains("vorlane_workbench_200001" + std::to_string(i) + "T000000Z.log"))
            << i;
    for (int i = 17; i < 35; ++i)
        EXPECT_TRUE(names.contains("vorlane_workbench_200001" + std::to_string(i) + "T000000Z.log"))
            << i;
    EXPECT_TRUE(names.contains("vorlane_workbench_notes.log"));
    for (const char* other : {"vorlane_workbench_a.LOG", "Vorlane_workbench_a.log", "other.log"})
        EXPECT_TRUE(names.contains(other)) << other;
    EXPECT_TRUE(names.contains(log->path()->filename().string()));
}

TEST(OpenAppLog, KeepsNineteenOrFewer) {
    TempFolder temp;
    for (int i = 10; i < 29; ++i)
        write_file(temp / ("vorlane_workbench_" + std::to_string(i) + ".log"), "");
    open_app_log(temp.path(), at_millis(0));
    // The 19 earlier logs stay and the new one makes 20, so the new file is not counted against
    // the nineteen.
    EXPECT_EQ(names_in(temp.path()).size(), 20u);
}

TEST(LogEvent, StopsOnceTheFilePassesTheCap) {
    TempFolder temp;
    const auto path = temp / "log.log";
    AppLog log(path);
    write_file(path, "");
    // Grows the file to exactly the cap without writing that much data. A file at the cap still
    // takes a record; only one already above it is refused, so the final size can exceed the cap
    // by the last record.
    ASSERT_EQ(::truncate(path.c_str(), AppLog::kMaxFileBytes), 0);

    log_event(log, LogLevel::Info, "last", nlohmann::json::object());
    const auto grown = std::filesystem::file_size(path);
    EXPECT_GT(grown, AppLog::kMaxFileBytes);
    log_event(log, LogLevel::Info, "dropped", nlohmann::json::object());
    EXPECT_EQ(std::filesystem::file_size(path), grown);
}

TEST(LogEvent, ConcurrentRecordsNeverInterleave) {
    TempFolder temp;
    AppLog log(temp / "log.log");
    // Four threads write 100 records each through one log, which must give 400 lines. The long
    // padding gives a record written in pieces room to mix with another, and a mixed line would
    // not parse as JSON.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 100; ++i)
                log_event(log, LogLevel::Info, "tick", {{"t", t}, {"pad", std::string(500, 'p')}});
        });
    for (auto& thread : threads)
        thread.join();
    const auto lines = lines_of(read_file(temp / "log.log"));
    ASSERT_EQ(lines.size(), 400u);
    for (const auto& line : lines)
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
}
