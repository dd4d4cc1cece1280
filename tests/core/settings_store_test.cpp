/*
 * Checks loading and saving of the settings file and the store that holds the current settings in
 * memory. A load yields settings in every case tested, with a warning if the file exists but is
 * unusable. A save tidies the values, writes a temporary file, renames it into place and then
 * replaces the snapshot, so a failure at any step leaves the snapshot as it was. Updates from
 * several threads run one after another. The tests arrange real files and folders to reach each of
 * these steps.
 */
#include "core/settings_store.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

using namespace vorlane::core;
using vorlane::testing::read_file;
using vorlane::testing::TempFolder;
using vorlane::testing::write_file;

namespace {

Settings with_engine(std::string path) {
    Settings settings;
    settings.engine_path = std::move(path);
    return settings;
}

}  // namespace

TEST(LoadSettings, MissingFileGivesDefaultsSilently) {
    TempFolder temp;
    // The second path lacks its folder as well; a first start looks like this and deserves no
    // warning.
    for (const auto& path : {temp / "settings.json", temp / "absent/settings.json"}) {
        const auto loaded = load_settings(path);
        EXPECT_EQ(loaded.settings, Settings{});
        EXPECT_EQ(loaded.warning, std::nullopt);
    }
}

TEST(LoadSettings, BrokenFilesGiveDefaultsAndAWarning) {
    TempFolder temp;
    const auto path = temp / "settings.json";
    // The path is part of the message and differs with each temporary folder, so the expected
    // texts are put together at run time.
    const std::string prefix = "The settings file " + path.string();
    struct Case {
        std::string content;
        std::string warning;
    };
    // Bytes that are not UTF-8 are refused before parsing and get the wording "could not be
    // opened", while faults in the JSON or in a value say "could not be read" and give a position.
    const Case cases[] = {
        {"", prefix + " could not be read and defaults are in use: EOF while parsing a value at "
                      "line 1 column 0"},
        {"\xEF\xBB\xBF{}", prefix + " could not be read and defaults are in use: expected value "
                                    "at line 1 column 1"},
        {"{\"enginePath\":\"\xFF\"}", prefix + " could not be opened and defaults are in use: "
                                               "stream did not contain valid UTF-8"},
        {"{\"approot\":\"/x\",\"safetyMode\":\"Safe\"}",
         prefix + " could not be read and defaults are in use: unknown variant `Safe`, expected "
                  "one of `read_only`, `safe`, `delete_safe`, `full_access` at line 1 column 35"},
    };
    // 2025-03-14T08:15:02Z names the file that the next save keeps.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1741940102));
    const std::string kept = ". It will be kept as " + path.string() +
                             ".unreadable-20250314T081502Z when the settings are next saved.";
    for (const auto& c : cases) {
        // The cases share one path, and each overwrites the content of the one before.
        write_file(path, c.content);
        // Passing the time in makes the name of the kept copy predictable.
        const auto loaded = load_settings(path, now);
        // One bad field discards the whole file; the good fields are not salvaged.
        EXPECT_EQ(loaded.settings, Settings{}) << c.content;
        EXPECT_EQ(loaded.warning, c.warning + kept);
    }
}

TEST(LoadSettings, NormalisesWhatItReads) {
    TempFolder temp;
    // Blanks and surrounding quotes are removed from a path. The second value consists of two
    // quotes alone, so nothing is left and it counts as not set.
    write_file(temp / "settings.json", R"({"enginePath":"  \"/opt/v\" ","envFile":"\"\""})");
    const auto loaded = load_settings(temp / "settings.json");
    EXPECT_EQ(loaded.warning, std::nullopt);
    EXPECT_EQ(loaded.settings.engine_path, "/opt/v");
    EXPECT_EQ(loaded.settings.env_file, std::nullopt);
}

TEST(SaveSettings, WritesTheFileAndReplacesTheSnapshot) {
    TempFolder temp;
    // Two levels of folders are missing, and the save has to create them.
    const auto path = temp / "roaming/io.vorlane.workbench/settings.json";
    SettingsStore store(path, "kept", Settings{});
    // Blanks and quotes are given on purpose: the caller gets back the tidied settings, and the
    // snapshot and the file must agree with those, not with the input.
    auto saved = save_settings(store, with_engine(" \"/opt/vorlane\" "));
    ASSERT_TRUE(saved) << error_text(saved.error());
    EXPECT_EQ(saved->engine_path, "/opt/vorlane");
    EXPECT_EQ(settings_snapshot(store), *saved);
    EXPECT_EQ(read_file(path), settings_file_text(*saved));
    // The rename has consumed the temporary file.
    EXPECT_FALSE(std::filesystem::exists(settings_temp_path(path)));
    // A successful save does not clear the warning from the start.
    EXPECT_EQ(store.warning(), "kept");
    EXPECT_EQ(load_settings(path).settings, *saved);

    struct stat info {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    // New folders and files are open to their owner alone; the mask drops the file type bits from
    // the mode.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SaveSettings, KeepsTheModeOfTheFileAndWritesThroughALink) {
    TempFolder temp;
    std::filesystem::create_directories(temp / "dotfiles");
    // The file gets mode 0640 below, which differs from the 0600 of a new file, so the check can
    // tell a kept mode from a fresh one.
    write_file(temp / "dotfiles/settings.json", "{}");
    ::chmod((temp / "dotfiles/settings.json").c_str(), 0640);
    std::filesystem::create_symlink(temp / "dotfiles/settings.json", temp / "settings.json");
    SettingsStore store(temp / "settings.json", std::nullopt, Settings{});
    ASSERT_TRUE(save_settings(store, with_engine("/opt/v")));
    // Renaming onto the link itself would replace it with a regular file. The save therefore has
    // to follow the link and replace its target.
    EXPECT_TRUE(std::filesystem::is_symlink(temp / "settings.json"));
    EXPECT_EQ(load_settings(temp / "settings.json").settings.engine_path, "/opt/v");
    struct stat info {};
    ASSERT_EQ(::stat((temp / "dotfiles/settings.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The temporary file belongs beside the target, not beside the link, and must be gone
    // afterwards.
    EXPECT_FALSE(std::filesystem::exists(temp / "dotfiles/settings.json.tmp"));
}

TEST(SaveSettings, StoreWithoutPathKeepsChangesInMemory) {
    // Without a path there is nothing to write, yet the save succeeds and the snapshot changes.
    SettingsStore store(std::nullopt, std::nullopt, Settings{});
    ASSERT_TRUE(save_settings(store, with_engine("/x")));
    EXPECT_EQ(settings_snapshot(store).engine_path, "/x");
}

TEST(SaveSettings, InterruptedSaveLeavesTheOldFileReadable) {
    TempFolder temp;
    const auto path = temp / "settings.json";
    SettingsStore store(path, std::nullopt, Settings{});
    // Puts a complete older file in place, to which the next steps must not do any harm.
    ASSERT_TRUE(save_settings(store, with_engine("/old")));
    // A crash after the temporary file is written and before the rename stops exactly here.
    write_file(settings_temp_path(path), settings_file_text(with_engine("/new")));
    EXPECT_EQ(load_settings(path).settings.engine_path, "/old");
    // A torn temporary file is harmless too: it is never read, and the next save replaces it.
    write_file(settings_temp_path(path), "{\"engi");
    EXPECT_EQ(load_settings(path).settings.engine_path, "/old");
    ASSERT_TRUE(save_settings(store, with_engine("/next")));
    EXPECT_EQ(load_settings(path).settings.engine_path, "/next");
}

TEST(SaveSettings, FailuresNameTheStepAndChangeNothing) {
    TempFolder temp;
    struct Case {
        std::string name;
        // Prepares the obstacle in the temporary folder and returns the settings path that runs
        // into it.
        std::function<std::filesystem::path(const TempFolder&)> arrange;
        std::string expected_start;
    };
    const Case cases[] = {
        {"folder",
         [](const TempFolder& t) {
             // A regular file stands where a folder is needed.
             write_file(t / "file", "x");
             return t / "file/sub/settings.json";
         },
         "Could not create the folder for "},
        {"write",
         [](const TempFolder& t) {
             // A folder occupies the name of the temporary file, so it cannot be opened for
             // writing.
             std::filesystem::create_directories(t / "w/settings.json.tmp/x");
             return t / "w/settings.json";
         },
         "Could not write "},
        {"rename",
         [](const TempFolder& t) {
             // The target is a folder with something in it. The temporary file can be written, but
             // a file cannot be renamed over a folder.
             std::filesystem::create_directories(t / "r/settings.json/occupied");
             return t / "r/settings.json";
         },
         "Could not save "},
    };
    for (const auto& c : cases) {
        const auto path = c.arrange(temp);
        SettingsStore store(path, std::nullopt, with_engine("/before"));
        auto saved = save_settings(store, with_engine("/after"));
        ASSERT_FALSE(saved) << c.name;
        EXPECT_EQ(saved.error().kind(), IpcError::Kind::Settings);
        // The message names the path the caller knows, followed by the reason.
        EXPECT_TRUE(saved.error().text().starts_with(c.expected_start + path.string() + ": "))
            << saved.error().text();
        EXPECT_TRUE(saved.error().text().ends_with(")")) << saved.error().text();
        // The snapshot may change only after the file is in place; otherwise memory and disk would
        // disagree after a failure.
        EXPECT_EQ(settings_snapshot(store).engine_path, "/before") << c.name;
    }
    // The failed rename leaves the new content in the temporary file.
    EXPECT_EQ(read_file(temp / "r/settings.json.tmp"), settings_file_text(with_engine("/after")));
}

TEST(UpdateSettings, ConcurrentChangesAreNotLost) {
    TempFolder temp;
    const auto path = temp / "settings.json";
    SettingsStore store(path, std::nullopt, Settings{});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store] {
            // Four threads with ten steps each must end at 40. If two of them read the same number
            // before either had saved, one step would be lost.
            for (int i = 0; i < 10; ++i) {
                auto saved = update_settings(store, [](Settings s) {
                    // The function gets the current settings as a copy and returns the new ones.
                    // With no path set yet, counting starts from 0.
                    s.engine_path = std::to_string(std::stoi(s.engine_path.value_or("0")) + 1);
                    return s;
                });
                ASSERT_TRUE(saved);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(settings_snapshot(store).engine_path, "40");
    // The file must end with the same number, so writes may not overtake one another either.
    EXPECT_EQ(load_settings(path).settings.engine_path, "40");
}
