/*
 * Checks how the application's folders follow from environment variables without touching the real
 * environment: each test builds a lookup from a fixed map, passes it to resolve_app_folders or
 * home_folder and compares the paths that come back.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace vorlane::platform;

namespace {

EnvironmentLookup fake_environment(std::map<std::string, std::string> values) {
    // The closure owns the moved map. A missing name gives nullopt, while a name set to "" gives
    // an empty string, so tests can tell unset from empty.
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto it = values.find(std::string(name));
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

}  // namespace

TEST(AppFolders, DefaultsLieUnderTheHomeFolder) {
    auto folders = resolve_app_folders(fake_environment({{"HOME", "/home/ana"}}));
    ASSERT_TRUE(folders) << folders.error();
    EXPECT_EQ(folders->config, "/home/ana/.config/io.vorlane.workbench");
    EXPECT_EQ(folders->data, "/home/ana/.local/share/io.vorlane.workbench");
    EXPECT_EQ(folders->cache, "/home/ana/.cache/io.vorlane.workbench");
    EXPECT_EQ(folders->local_data, folders->data);
    EXPECT_EQ(folders->profile, "/home/ana");
}

TEST(AppFolders, AbsoluteXdgVariablesWinOthersAreIgnored) {
    // The absolute /cfg is used with the application's own folder appended; the relative path and
    // the empty value both give way to the defaults under HOME.
    auto folders = resolve_app_folders(fake_environment({{"HOME", "/home/ana"},
                                                         {"XDG_CONFIG_HOME", "/cfg"},
                                                         {"XDG_DATA_HOME", "relative/data"},
                                                         {"XDG_CACHE_HOME", ""}}));
    ASSERT_TRUE(folders) << folders.error();
    EXPECT_EQ(folders->config, "/cfg/io.vorlane.workbench");
    EXPECT_EQ(folders->data, "/home/ana/.local/share/io.vorlane.workbench");
    EXPECT_EQ(folders->cache, "/home/ana/.cache/io.vorlane.workbench");
}

TEST(AppFolders, RelativeHomeFallsBackToThePasswordDatabase) {
    auto home = home_folder(fake_environment({{"HOME", "not/absolute"}}));
    // Every account this runs under has an entry with an absolute home folder.
    ASSERT_TRUE(home) << home.error();
    // The actual path depends on the account running the test, so only its form is checked.
    EXPECT_TRUE(home->is_absolute());
}
