// The program's stored files found damaged or replaced by something odd: each case checks what the
// program does and what is on disk afterwards.
#include "core/activity.hpp"
#include "core/app_log.hpp"
#include "core/history.hpp"
#include "core/json_write.hpp"
#include "core/private_files.hpp"
#include "core/settings_store.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace vorlane::core;
using vorlane::testing::read_file;
using vorlane::testing::TempFolder;
using vorlane::testing::write_file;

namespace {

using namespace std::chrono_literals;

// 2025-03-14T08:15:02Z, which names a kept file ".unreadable-20250314T081502Z".
const auto kLoadTime = std::chrono::system_clock::time_point(1741940102s);
// The same moment as kLoadTime in the form used in file names; the two must change together.
constexpr std::string_view kStamp = "20250314T081502Z";

enum class Kind { Regular, Fifo, Link, Folder, Missing };

// Uses lstat so that a link is reported as a link, whatever it points to and even if it points
// nowhere. Any lstat failure counts as Missing, and whatever is not a link, FIFO or folder counts
// as Regular.
Kind kind_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return Kind::Missing;
    if (S_ISLNK(info.st_mode))
        return Kind::Link;
    if (S_ISFIFO(info.st_mode))
        return Kind::Fifo;
    return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Regular;
}

// Keeps only the permission bits, so results compare directly with values such as 0600. A path
// that can't be examined gives 0, which fails such a comparison.
unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Asks for mode 0644, wider than the 0600 expected once the FIFO has been kept aside. The
// assertion ends only this helper, not the test that called it.
void make_fifo(const std::filesystem::path& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

// Truncating an empty file upwards gives it the wanted size without writing the data, so sizes
// beyond a limit cost little time. The chmod sets 0644 whatever the umask, so a later 0600 shows
// that the mode was changed.
void make_sparse(const std::filesystem::path& path, std::uintmax_t size) {
    write_file(path, "");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    ::chmod(path.c_str(), 0644);
}

// The /dev/zero device is still what it was: nothing was written over it.
bool dev_zero_intact() {
    struct stat info {};
    return ::stat("/dev/zero", &info) == 0 && S_ISCHR(info.st_mode);
}

// The path serves as a label: reading it back tells which save reached the disk.
Settings with_engine(std::string path) {
    Settings settings;
    settings.engine_path = std::move(path);
    return settings;
}

// One way for the settings file to be unreadable. arrange receives the settings path before
// loading, cause and could_not_be are pieces of the expected warning, and kept_kind and check_kept
// describe what must be found under the kept name after the first save.
struct UnreadableSettingsCase {
    std::string name;
    std::function<void(const std::filesystem::path&)> arrange;
    std::string cause;
    std::string_view could_not_be;  // "opened" or "read"
    Kind kept_kind;
    std::function<void(const std::filesystem::path& kept)> check_kept;
};

}  // namespace

// A settings file that cannot be read gives the defaults and a warning that says where the first
// save keeps it; that save moves it aside (never over anything) before writing the new file, so
// nothing the user had is lost and nothing outside the folder is written.
TEST(StoredSettings, AnUnreadableFileIsKeptAsideByTheFirstSave) {
    const UnreadableSettingsCase cases[] = {
        {"invalid JSON",
         [](const auto& path) {
             // The text stops after its comma, which is character 24 and so the column in the
             // message. The file opens well and fails only as JSON, which is why this case says
             // "read" while the others, refused before parsing, say "opened".
             write_file(path, "{\"enginePath\": \"/opt/v\",");
             ::chmod(path.c_str(), 0644);
         },
         "EOF while parsing an object at line 1 column 24", "read", Kind::Regular,
         [](const auto& kept) {
             // The broken bytes are kept exactly, but the mode has been narrowed from 0644 to
             // 0600.
             EXPECT_EQ(read_file(kept), "{\"enginePath\": \"/opt/v\",");
             EXPECT_EQ(mode_of(kept), 0600u);
         }},
        {"not UTF-8", [](const auto& path) { write_file(path, "{\"approot\":\"\xFF\"}"); },
         "stream did not contain valid UTF-8", "opened", Kind::Regular,
         [](const auto& kept) { EXPECT_EQ(read_file(kept), "{\"approot\":\"\xFF\"}"); }},
        {"FIFO", [](const auto& path) { make_fifo(path); }, "not a regular file", "opened",
         Kind::Fifo, [](const auto& kept) { EXPECT_EQ(mode_of(kept), 0600u); }},
        {"link to /dev/zero",
         [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file", "opened", Kind::Link,
         [](const auto& kept) {
             // The link itself is moved, with its target unchanged; the device behind it is
             // neither copied nor written to.
             EXPECT_EQ(std::filesystem::read_symlink(kept), "/dev/zero");
             EXPECT_TRUE(dev_zero_intact());
         }},
        {"larger than 16 MiB",
         [](const auto& path) { make_sparse(path, kMaxSettingsFileBytes + 1); },
         "it is larger than 16 MiB", "opened", Kind::Regular,
         [](const auto& kept) {
             // One byte over the limit is enough to be refused, and the kept file still has its
             // full size.
             EXPECT_EQ(std::filesystem::file_size(kept), kMaxSettingsFileBytes + 1);
             EXPECT_EQ(mode_of(kept), 0600u);
         }},
        {"symbolic link loop",
         [](const auto& path) { std::filesystem::create_symlink(path.filename(), path); },
         "Too many levels of symbolic links (os error 40)", "opened", Kind::Link,
         [](const auto& kept) { EXPECT_EQ(std::filesystem::read_symlink(kept), "settings.json"); }},
        {"folder",
         [](const auto& path) {
             // A file inside the folder lets the check show that the folder moves with its
             // contents.
             std::filesystem::create_directory(path);
             write_file(path / "inside", "x");
         },
         "Is a directory (os error 21)", "opened", Kind::Folder,
         [](const auto& kept) { EXPECT_EQ(read_file(kept / "inside"), "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto path = temp / "settings.json";
        // Gives, for example, "settings.json.unreadable-20250314T081502Z" in the case's own
        // folder.
        const std::filesystem::path kept = path.string() + ".unreadable-" + std::string(kStamp);
        c.arrange(path);

        // Passing a fixed time makes the kept name predictable. The load only chooses that name
        // and puts it in the warning and in keep_aside_as.
        auto loaded = load_settings(path, kLoadTime);
        EXPECT_EQ(loaded.settings, Settings{});
        EXPECT_EQ(loaded.warning, "The settings file " + path.string() + " could not be " +
                                      std::string(c.could_not_be) + " and defaults are in use: " +
                                      c.cause + ". It will be kept as " + kept.string() +
                                      " when the settings are next saved.");
        EXPECT_EQ(loaded.keep_aside_as, kept);
        EXPECT_EQ(kind_of(kept), Kind::Missing);  // loading writes nothing

        // The store carries the chosen name from the load to the first save. Without keep_aside_as
        // the save would not know that the file in place has to be moved first.
        SettingsStore store(path, loaded.warning, loaded.settings, loaded.keep_aside_as);
        ASSERT_TRUE(save_settings(store, with_engine("/first")));
        // The looping link still has "settings.json" as its target, which now names the new
        // regular file. kind_of doesn't follow links, so it still reports a link.
        EXPECT_EQ(kind_of(kept), c.kept_kind);
        c.check_kept(kept);
        EXPECT_EQ(kind_of(path), Kind::Regular);
        EXPECT_EQ(mode_of(path), 0600u);
        EXPECT_EQ(load_settings(path).settings.engine_path, "/first");

        // Later saves replace the new file as usual and leave the kept one alone.
        ASSERT_TRUE(save_settings(store, with_engine("/second")));
        // The move happens once. The kept name is taken by now, so a second attempt to move a file
        // there would fail with "File exists", as the next test shows.
        EXPECT_EQ(load_settings(path).settings.engine_path, "/second");
        EXPECT_EQ(kind_of(kept), c.kept_kind);
    }
}

// Follows one store through a name already taken at load, a name taken between load and save, and
// a retry that succeeds.
TEST(StoredSettings, AKeptFileIsNeverReplaced) {
    TempFolder temp;
    const auto path = temp / "settings.json";
    const std::string kept = path.string() + ".unreadable-" + std::string(kStamp);
    write_file(kept, "kept by an earlier run");
    write_file(path, "broken");
    auto loaded = load_settings(path, kLoadTime);
    // The plain name is in use when the file is loaded, so the load picks the next free one by
    // adding "-2", and the warning names that one.
    EXPECT_EQ(loaded.keep_aside_as, kept + "-2");
    EXPECT_TRUE(loaded.warning->ends_with("It will be kept as " + kept +
                                          "-2 when the settings are next saved."));

    // Something takes the chosen name meanwhile: the save fails rather than replace it.
    write_file(kept + "-2", "arrived meanwhile");
    SettingsStore store(path, loaded.warning, loaded.settings, loaded.keep_aside_as);
    auto saved = save_settings(store, with_engine("/x"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(),
              "Could not move aside " + path.string() + ": File exists (os error 17)");
    // A failed save changes nothing: the broken file stays in place, both other files keep their
    // contents, and the settings held in memory are still the defaults rather than the ones that
    // could not be saved.
    EXPECT_EQ(read_file(path), "broken");
    EXPECT_EQ(read_file(kept), "kept by an earlier run");
    EXPECT_EQ(read_file(kept + "-2"), "arrived meanwhile");
    EXPECT_EQ(settings_snapshot(store), Settings{});

    // Once the way is clear the next save keeps the file and goes on.
    std::filesystem::remove(kept + "-2");
    ASSERT_TRUE(save_settings(store, with_engine("/x")));
    // The same store is used again, so the failed attempt must have left the move pending. Had it
    // been forgotten, the save would have replaced "broken" without keeping it.
    EXPECT_EQ(read_file(kept + "-2"), "broken");
}

TEST(StoredSettings, AFileGoneBeforeTheSaveIsNothingToKeep) {
    TempFolder temp;
    const auto path = temp / "settings.json";
    write_file(path, "broken");
    auto loaded = load_settings(path, kLoadTime);
    // The file disappears after the load has promised to keep it. The save treats this as nothing
    // to move, not as an error, and writes the new settings.
    std::filesystem::remove(path);
    SettingsStore store(path, loaded.warning, loaded.settings, loaded.keep_aside_as);
    ASSERT_TRUE(save_settings(store, with_engine("/x")));
    EXPECT_EQ(kind_of(*loaded.keep_aside_as), Kind::Missing);
    EXPECT_EQ(load_settings(path).settings.engine_path, "/x");
}

TEST(StoredSettings, AnOddTemporaryFileIsReplacedWithoutBeingOpened) {
    TempFolder temp;
    const auto path = temp / "settings.json";
    // Each arrangement puts something at the temporary path that would do harm if opened for
    // writing: a FIFO blocks until a reader comes, and a link leads the write to its target.
    for (const auto& arrange : std::vector<std::function<void()>>{
             [&] { make_fifo(settings_temp_path(path)); },
             [&] { std::filesystem::create_symlink("/dev/zero", settings_temp_path(path)); },
             [&] { std::filesystem::create_symlink(temp / "elsewhere", settings_temp_path(path)); },
         }) {
        std::filesystem::remove(settings_temp_path(path));
        arrange();
        // No name to keep aside is given, so the temporary file is the only obstacle in the save's
        // way.
        SettingsStore store(path, std::nullopt, Settings{});
        ASSERT_TRUE(save_settings(store, with_engine("/x")));
        EXPECT_EQ(load_settings(path).settings.engine_path, "/x");
        // The temporary name is free again after the save, whatever stood there before.
        EXPECT_EQ(kind_of(settings_temp_path(path)), Kind::Missing);
        // The third link points to a file that doesn't exist. Creating a file through the link
        // would have made "elsewhere" appear, so its absence shows that the link was not followed.
        EXPECT_EQ(kind_of(temp / "elsewhere"), Kind::Missing);
        EXPECT_TRUE(dev_zero_intact());
    }
}

namespace {

// arrange prepares the history path before one entry is appended, and check looks at what is on
// disk afterwards.
struct OddHistoryCase {
    std::string name;
    std::function<void(const TempFolder&, const std::filesystem::path&)> arrange;
    std::function<void(const TempFolder&, const std::filesystem::path&)> check;
};

// Everything but the SQL text is fixed, so entries differ only in that and can be compared as
// whole values.
HistoryEntry entry_for(std::string sql) {
    return HistoryEntry{1741940102789, std::move(sql), "ok", 1, 2, std::nullopt};
}

// The exact bytes of an entry's line, without the newline, so a test can compare complete file
// contents.
std::string line_for(const std::string& sql) {
    return to_compact_json(history_entry_json(entry_for(sql)));
}

}  // namespace

// The history is appended to and read back only as a regular file: anything else is refused at
// once (the entry is lost, nothing hangs, nothing outside is written), and a line cut short by a
// crash is never joined by the next entry.
TEST(StoredHistory, OddFilesAreRefusedAndCutLinesStayApart) {
    const OddHistoryCase cases[] = {
        {"line cut by a crash",
         [](const auto&, const auto& path) { write_file(path, line_for("a") + "\n{\"timest"); },
         [](const auto&, const auto& path) {
             // The append finds that the file doesn't end in a newline and adds one first.
             // Otherwise the new entry would be glued to the cut one and both would be unreadable.
             EXPECT_EQ(read_file(path), line_for("a") + "\n{\"timest\n" + line_for("new") + "\n");
             // Three lines come back, and parsing drops the cut one, leaving the two whole entries
             // in file order.
             const auto lines = read_last_lines(path, 10, kHistoryTailBytes);
             EXPECT_EQ(parse_history_lines(lines),
                       (std::vector<HistoryEntry>{entry_for("a"), entry_for("new")}));
         }},
        {"FIFO", [](const auto&, const auto& path) { make_fifo(path); },
         [](const auto&, const auto& path) {
             EXPECT_EQ(kind_of(path), Kind::Fifo);
             EXPECT_TRUE(read_last_lines(path, 10, kHistoryTailBytes).empty());
         }},
        {"link to /dev/zero",
         [](const auto&, const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
         [](const auto&, const auto& path) {
             // The link is still there, so the append neither replaced it nor wrote through it.
             // Reading is refused too and gives no lines; /dev/zero would otherwise supply bytes
             // without end.
             EXPECT_EQ(kind_of(path), Kind::Link);
             EXPECT_TRUE(dev_zero_intact());
             EXPECT_TRUE(read_last_lines(path, 10, kHistoryTailBytes).empty());
         }},
        {"symbolic link loop",
         [](const auto&, const auto& path) {
             std::filesystem::create_symlink(path.filename(), path);
         },
         [](const auto&, const auto& path) {
             EXPECT_EQ(kind_of(path), Kind::Link);
             EXPECT_TRUE(read_last_lines(path, 10, kHistoryTailBytes).empty());
         }},
        {"larger than the move-aside size",
         [](const auto&, const auto& path) { make_sparse(path, HistoryLog::kMoveAsideBytes + 1); },
         [](const auto&, const auto& path) {
             // The append first moves the oversized file to its old name, at full size, then
             // starts a new history that holds only the new entry.
             EXPECT_EQ(std::filesystem::file_size(history_old_path(path)),
                       HistoryLog::kMoveAsideBytes + 1);
             EXPECT_EQ(read_file(path), line_for("new") + "\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto path = temp / "history.jsonl";
        c.arrange(temp, path);
        // The outcome is judged from the disk alone. A FIFO opened in the ordinary blocking way
        // would hang the test here.
        append_history(HistoryLog(path), entry_for("new"));
        c.check(temp, path);
    }
}

// The activity list reads only the end of each file, from a line's start.
TEST(StoredHistory, ReadersTakeOnlyTheTailOfALargeFile) {
    TempFolder temp;
    const auto path = temp / "audit.log";
    // A first line far larger than the window, and garbage in it that the window never reaches.
    write_file(path, std::string(1000, 'x') + "\xFF\n" + "one\n" + "two\n");
    // The file ends in the 8 bytes "one\ntwo\n". A window of 8 starts right after a newline, so
    // "one" is whole and kept; a window of 7 starts inside it, and the cut piece is dropped,
    // leaving "two". With 2000 the whole file of 1010 bytes is read, and its one invalid byte
    // costs every line.
    EXPECT_EQ(read_last_lines(path, 10, 8), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(read_last_lines(path, 10, 7), (std::vector<std::string>{"two"}));
    EXPECT_TRUE(read_last_lines(path, 10, 3).empty());     // no whole line fits
    EXPECT_TRUE(read_last_lines(path, 10, 2000).empty());  // the invalid UTF-8 is read
    // The raw tail follows the same rule: it begins at the start of a line and keeps the newlines.
    auto tail = read_file_tail(path, 8);
    ASSERT_TRUE(tail);
    EXPECT_EQ(*tail, "one\ntwo\n");
}

TEST(StoredFiles, AppendsAndReadsRefuseWhatIsNotARegularFile) {
    TempFolder temp;
    make_fifo(temp / "fifo");
    std::filesystem::create_symlink("/dev/zero", temp / "zero");
    // The FIFO would make a plain open wait for the other end, and the device could be read
    // forever, so both must be refused by type before any data moves.
    for (const auto& name : {"fifo", "zero"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(append_line(temp / name, "x"), FileRefusal::NotRegular);
        auto read = read_file_bytes(temp / name);
        ASSERT_FALSE(read);
        EXPECT_EQ(file_error_text(read.error()), "not a regular file");
    }
    EXPECT_TRUE(dev_zero_intact());

    // The application log goes through the same append: a FIFO in its place costs the record.
    AppLog log(temp / "fifo");
    // The record is dropped without an error to the caller, and the FIFO is left as it was.
    log_event(log, LogLevel::Info, "lost", nlohmann::json::object());
    EXPECT_EQ(kind_of(temp / "fifo"), Kind::Fifo);
}
