/*
 * Checks where find_engine looks for the vorlane binary and which source wins. A path from
 * settings comes first, then the folder beside the app, and VORLANE_BIN goes ahead of the install
 * locations. A settings path or VORLANE_BIN that is set but wrong ends the search with an error
 * instead of passing to the next source. Each fixture test fills in only the environment fields it
 * needs and creates small executable files as engines.
 */
#include "engine/discovery.hpp"
#include "platform/path_search.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace vorlane::engine {
namespace {

using testing::TempFolder;
using testing::write_file;

class DiscoveryTest : public ::testing::Test {
  protected:
    std::filesystem::path make_engine(const std::string& folder) {
        std::filesystem::create_directories(dir / folder);
        auto path = dir / folder / "vorlane";
        // The last argument makes the file executable, which the PATH search requires.
        write_file(path, "#!/bin/sh\n", true);
        return path;
    }
    TempFolder dir;
    // Starts without any source, so an engine installed on the test machine cannot be found by
    // accident.
    DiscoveryEnvironment environment;
};

TEST_F(DiscoveryTest, SettingsPathWinsAndAMissingOneEndsTheSearch) {
    // This engine stays available throughout, so the failures below show that a bad settings path
    // does not fall through to it.
    const auto app = make_engine("app");
    environment.app_folder = dir / "app";
    const auto chosen = make_engine("chosen");
    auto found = find_engine(chosen.string(), environment);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, chosen);
    EXPECT_EQ(location_source_text(*found), "settings");

    // The second path exists but is a folder, so existence alone is not enough.
    for (const auto& bad : {(dir / "missing").string(), (dir / "app").string()}) {
        auto failed = find_engine(bad, environment);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), "The engine path in settings does not point to a file: " + bad +
                                      ". Correct it in Settings, or clear it to search for vorlane "
                                      "automatically.");
    }
}

TEST_F(DiscoveryTest, BesideTheAppBeatsVorlaneBinAndSaysSo) {
    const auto app = make_engine("app");
    environment.app_folder = dir / "app";
    // Both sources hold a usable engine. The one beside the app wins, and the source text has to
    // mention the variable that was passed over.
    environment.vorlane_bin = make_engine("bin").string();
    auto found = find_engine(std::nullopt, environment);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, app);
    EXPECT_EQ(location_source_text(*found),
              "beside the app (VORLANE_BIN is set and not used. To use another engine, set it in "
              "Settings)");
}

TEST_F(DiscoveryTest, InstalledWithTheAppComesBeforeVorlaneBin) {
    const auto bundled = make_engine("libexec");
    // A missing entry in this list is skipped and the next one tried, unlike a missing path in
    // settings or VORLANE_BIN.
    environment.installed_with_app = {dir / "nothing" / "vorlane", bundled};
    auto found = find_engine(std::nullopt, environment);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, bundled);
    EXPECT_EQ(location_source_text(*found), "installed with the app");
}

TEST_F(DiscoveryTest, VorlaneBinIsUsedOrEndsTheSearch) {
    // Stays set for the whole test: it loses to a good VORLANE_BIN, is not used to rescue a bad
    // one, and is found once the variable is empty.
    const auto installed = make_engine("opt");
    environment.install_locations = {installed};
    environment.vorlane_bin = make_engine("bin").string();
    auto found = find_engine(std::nullopt, environment);
    ASSERT_TRUE(found);
    EXPECT_EQ(location_source_text(*found), "VORLANE_BIN");

    environment.vorlane_bin = (dir / "gone").string();
    auto failed = find_engine(std::nullopt, environment);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "VORLANE_BIN does not point to a file: " + (dir / "gone").string() +
                                  ". Correct or unset the variable.");

    environment.vorlane_bin = "";  // the same as unset
    found = find_engine(std::nullopt, environment);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, installed);
    EXPECT_EQ(location_source_text(*found), "install location");
}

TEST_F(DiscoveryTest, PathSkipsEmptyRelativeFolderAndNotExecutableEntries) {
    std::filesystem::create_directories(dir / "folder" / "vorlane");  // a folder, not a file
    std::filesystem::create_directories(dir / "plain");
    write_file(dir / "plain" / "vorlane", "not executable");
    const auto good = make_engine("good");
    // The entries in order are a relative folder, an empty one, a folder holding a directory named
    // vorlane, one holding a file without execute permission, and the good one.
    environment.path_variable = "relative::" + (dir / "folder").string() + ":" +
                                (dir / "plain").string() + ":" + (dir / "good").string();
    auto found = find_engine(std::nullopt, environment);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, good);
    EXPECT_EQ(location_source_text(*found), "PATH");
    // This splits into /a, an empty entry, b, /c and another empty entry, of which only the
    // absolute paths remain.
    EXPECT_EQ(platform::split_path_variable("/a::b:/c:"),
              (std::vector<std::filesystem::path>{"/a", "/c"}));
}

TEST_F(DiscoveryTest, NothingFound) {
    environment.path_variable = dir.path().string();
    auto failed = find_engine(std::nullopt, environment);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(),
              "No vorlane binary was found. Set its location in Settings, or set VORLANE_BIN, or "
              "add vorlane to PATH.");
}

TEST(DiscoveryEnvironmentTest, ProcessEnvironmentHasTheUsualInstallFolders) {
    // Reads the real process's surroundings, so the checks cover the shape of the list and its
    // first entry, not whether an engine is installed there.
    const auto environment = DiscoveryEnvironment::from_process();
    ASSERT_TRUE(environment.app_folder);
    ASSERT_GE(environment.install_locations.size(), 4u);
    EXPECT_EQ(environment.install_locations.front(), "/opt/vorlane/bin/vorlane");
}

}  // namespace
}  // namespace vorlane::engine
