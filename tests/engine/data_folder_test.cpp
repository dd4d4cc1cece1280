/*
 * Checks how the engine's data folder is chosen and then made usable. choose_data_folder turns the
 * app's location and the home folder into a default plus an optional candidate, and
 * resolve_data_folder takes that choice and creates and probes real folders. A folder from
 * settings is final, so its failure is an error, while a failed candidate falls back to the
 * default and leaves a note. The tests work in temporary folders and compare the full message
 * texts.
 */
#include "engine/data_folder.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vorlane::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

TEST(ChooseDataFolder, PicksTheCandidateFromWhereTheAppLies) {
    TempFolder dir;
    fs::create_directories(dir / "with-engine");
    write_file(dir / "with-engine" / "vorlane", "x");
    fs::create_directories(dir / "Tools.app" / "bin");
    const fs::path home = "/home/someone";
    struct Case {
        std::optional<fs::path> executable;
        std::optional<fs::path> home;
        std::optional<fs::path> candidate;
        DataFolderSource kind;
    };
    // The home folder is the candidate when the app lies inside a folder ending in .app or has a
    // vorlane file beside it; without a home there is then no candidate. Otherwise the folder
    // beside the app is chosen. A folder named just ".app" and one ending in ".APP" do not count
    // as bundles, so both rows expect BesideApp.
    const Case cases[] = {
        {std::nullopt, home, std::nullopt, DataFolderSource::HomeFolder},
        {dir / "Tools.app" / "bin" / "workbench", home, home / ".vorlane",
         DataFolderSource::HomeFolder},
        {dir / "with-engine" / "workbench", home, home / ".vorlane", DataFolderSource::HomeFolder},
        {dir / "with-engine" / "workbench", std::nullopt, std::nullopt,
         DataFolderSource::HomeFolder},
        {dir / ".app" / "workbench", home, dir / ".app" / ".vorlane", DataFolderSource::BesideApp},
        {dir / "Tools.APP" / "workbench", home, dir / "Tools.APP" / ".vorlane",
         DataFolderSource::BesideApp},
    };
    for (const auto& c : cases) {
        const auto choice = choose_data_folder(c.executable, c.home, "/default");
        EXPECT_EQ(choice.default_folder, "/default");
        EXPECT_EQ(choice.candidate, c.candidate);
        // Rows without a candidate carry HomeFolder only as filler, so the kind is compared only
        // when there is a candidate.
        if (c.candidate) {
            EXPECT_EQ(choice.candidate_kind, c.kind);
        }
    }
}

class ResolveDataFolder : public ::testing::Test {
  protected:
    TempFolder dir;
    // A folder below a plain file can never be made, not even by root.
    fs::path unwritable() {
        // Using a plain file as a parent folder fails with ENOTDIR, which is the "os error 20" in
        // the expected messages. Repeated calls give the same path, so the tests can call this
        // again to build those messages.
        write_file(dir / "file", "x");
        return dir / "file" / "sub";
    }
    DataFolderChoice choice{dir / "default", std::nullopt, DataFolderSource::HomeFolder};
};

TEST_F(ResolveDataFolder, SettingsFolderIsMadeProbedAndUsedWithoutFallback) {
    auto resolved = resolve_data_folder((dir / "new" / "deep").string(), choice, ::getpid());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->source, DataFolderSource::Settings);
    EXPECT_TRUE(fs::is_directory(dir / "new" / "deep"));
    EXPECT_TRUE(fs::is_empty(dir / "new" / "deep"));  // the probe file is gone again
    // The intermediate folder must also be private to its owner (0700), not just the deepest one.
    EXPECT_EQ(fs::status(dir / "new").permissions() & fs::perms::all, fs::perms::owner_all);

    auto relative = resolve_data_folder("data", choice, ::getpid());
    ASSERT_FALSE(relative);
    EXPECT_EQ(data_folder_error_text(relative.error()),
              "The engine data folder in settings is not a full path: data. Give a full path in "
              "Settings, or clear it to use the default folder.");
    // A rejected settings folder must not lead to the default being used, so the default is not
    // even created.
    EXPECT_FALSE(fs::exists(dir / "default"));

    auto blocked = resolve_data_folder(unwritable().string(), choice, ::getpid());
    ASSERT_FALSE(blocked);
    EXPECT_EQ(
        data_folder_error_text(blocked.error()),
        "The engine data folder in settings cannot be used: " + unwritable().string() +
            " (Not a directory (os error 20)). Correct it in Settings, or clear it to use the "
            "default folder.");
    EXPECT_FALSE(fs::exists(dir / "default"));
}

TEST_F(ResolveDataFolder, AnUnwritableCandidateLeavesANoteAndTheDefaultIsUsed) {
    choice.candidate = unwritable();
    choice.candidate_kind = DataFolderSource::BesideApp;
    auto resolved = resolve_data_folder(std::nullopt, choice, ::getpid());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->folder, dir / "default");
    EXPECT_EQ(data_folder_source_text(resolved->source), "app data folder");
    EXPECT_EQ(resolved->note, "The folder beside the app, " + unwritable().string() +
                                  ", cannot be written to (Not a directory (os error 20)), so the "
                                  "app data folder is used.");

    // The second candidate does not exist yet but can be created. The same variable is reused, so
    // the empty note shows that a usable candidate leaves none.
    choice.candidate = dir / "home" / ".vorlane";
    choice.candidate_kind = DataFolderSource::HomeFolder;
    resolved = resolve_data_folder(std::nullopt, choice, ::getpid());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(data_folder_source_text(resolved->source),
              "home folder, shared with the vorlane command");
    EXPECT_FALSE(resolved->note);
}

TEST_F(ResolveDataFolder, BothUnwritableReportsTheDefault) {
    choice.candidate = unwritable();
    choice.default_folder = unwritable();
    auto resolved = resolve_data_folder(std::nullopt, choice, ::getpid());
    // With the candidate and the default both failing there is nothing left to fall back to, so
    // the result is an error and not a note.
    ASSERT_FALSE(resolved);
    EXPECT_EQ(data_folder_error_text(resolved.error()),
              "The engine data folder " + unwritable().string() +
                  " cannot be used (Not a directory (os error 20)). Set a folder you can write to "
                  "in Settings.");
}

TEST_F(ResolveDataFolder, TheProbeNeverWritesThroughALink) {
    fs::create_directories(dir / "data");
    write_file(dir / "target", "keep me");
    // The probe file's name ends in the number passed to probe_writable, so the link must carry
    // 4242 to stand in its way.
    const auto probe = dir / "data" / ".workbench-write-test-4242";
    fs::create_symlink(dir / "target", probe);
    ASSERT_TRUE(probe_writable(dir / "data", 4242));
    // symlink_status looks at the link itself. A plain exists would follow it to the target, which
    // is still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(probe)));
    std::ifstream in(dir / "target");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

}  // namespace
}  // namespace vorlane::engine
