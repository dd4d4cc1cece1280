/*
 * Runs the engine and settings commands against in-memory fakes and checks both the reply and the
 * side effects. A save reads the argument into engine paths, stores them, compares the stored
 * paths before and after, and restarts the engine only when they differ. An unreadable argument
 * ends the command before the save, and a failed save ends it before the restart. The counters on
 * the fakes show how far a call got.
 */
#include <gtest/gtest.h>

#include "fake_shell.hpp"

namespace vorlane::ipc {
namespace {

using testing::FakeShell;

TEST(EngineCommands, StatusAndRestartAnswerWithTheEnginesStatus) {
    FakeShell shell;
    // Spells out the whole reply, so the order of the fields is checked too, and that absent
    // values are sent as null instead of being left out.
    const auto status = [](const char* version) {
        return std::string(R"(resolve {"state":"running","location":null,"locationSource":null,)") +
               R"("version":")" + version +
               R"(","endpoint":null,"dataFolder":null,"dataFolderSource":null,)"
               R"("dataFolderNote":null,"error":null,"logTail":[]})";
    };
    EXPECT_EQ(shell.reply("engine_status", {}), status("1.0"));
    // The fake's restart() returns version 2.0 but leaves its current status at 1.0, so this reply
    // can only come from the restart's own result.
    EXPECT_EQ(shell.reply("engine_restart", {}), status("2.0"));
    EXPECT_EQ(shell.engine->restarts, 1);
}

TEST(SettingsGet, CarriesTheLoadWarningOrNull) {
    FakeShell shell;
    EXPECT_EQ(
        shell.reply("settings_get", {}),
        R"(resolve {"settings":{"enginePath":null,"envFile":null,"approot":null,"safetyMode":"safe","inference":null},"warning":null})");
    // The warning is looked up at each call, so a change between two calls shows in the second
    // reply.
    shell.settings->load_warning = "unreadable";
    EXPECT_TRUE(shell.reply("settings_get", {}).ends_with(R"(,"warning":"unreadable"})"));
}

struct SaveCase {
    const char* name;
    EnginePaths before;
    nlohmann::json argument;
    bool restarts;
};

class SettingsSave : public ::testing::TestWithParam<SaveCase> {};

// Paths are compared after cleaning. A quoted and padded /e becomes /e, equal to the stored one,
// and an empty text becomes absent, so neither restarts. Null in place of a stored /e clears it,
// which is a change.
TEST_P(SettingsSave, RestartsOnlyWhenAnEnginePathChanged) {
    FakeShell shell;
    shell.settings->stored = GetParam().before;
    auto reply = shell.reply("settings_save", {{"settings", GetParam().argument}});
    // The reply is the settings object itself, without the settings and warning wrapper that
    // settings_get sends.
    EXPECT_TRUE(reply.starts_with("resolve {\"enginePath\"")) << reply;
    EXPECT_EQ(shell.engine->restarts, GetParam().restarts ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsSave,
    ::testing::Values(SaveCase{"same after trimming",
                               {std::string("/e"), std::nullopt, std::nullopt},
                               {{"enginePath", " \"/e\" "}},
                               false},
                      SaveCase{"empty path stays absent", {}, {{"enginePath", ""}}, false},
                      SaveCase{"no safety mode nor inference", {}, nlohmann::json::object(), false},
                      SaveCase{"approot newly set", {}, {{"approot", "/data"}}, true},
                      SaveCase{"path cleared",
                               {std::string("/e"), std::nullopt, std::nullopt},
                               {{"enginePath", nullptr}},
                               true}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in test names, so "path cleared"
        // becomes path_cleared. The names must also stay distinct after this.
        std::string name = info.param.name;
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(SettingsSave, AFailedSaveRepliesItsErrorAndDoesNotRestart) {
    FakeShell shell;
    // The approot sent here differs from the stored one, so a successful save would have restarted
    // the engine.
    shell.settings->save_failure = IpcError::settings("Could not save settings: disk full");
    EXPECT_EQ(shell.reply("settings_save", {{"settings", {{"approot", "/x"}}}}),
              R"(reject {"kind":"settings","message":"Could not save settings: disk full"})");
    EXPECT_EQ(shell.engine->restarts, 0);
}

TEST(SettingsSave, AnUnreadableArgumentIsRejectedBeforeAnySave) {
    FakeShell shell;
    // The fake settings service supplies the part after the second colon; the command puts the
    // argument's and its own name in front.
    EXPECT_EQ(shell.reply("settings_save", {{"settings", {{"approot", 3}}}}),
              "reject \"invalid args `settings` for command `settings_save`: invalid type: "
              "integer, expected a string\"");
    EXPECT_EQ(shell.settings->saves, 0);
}

TEST(SettingsSave, APathHoldingANulIsRejectedByName) {
    for (const std::string key : {"enginePath", "envFile", "approot"}) {
        // A new shell for each key starts both counters at zero.
        FakeShell shell;
        nlohmann::json settings = {{"enginePath", "/opt/v"}, {"approot", "/data"}};
        // The length is given because a plain C string would end at the NUL: 12 characters, the
        // NUL and 6 more make 19.
        settings[key] = std::string("/opt/vorlane\0/other", 19);
        EXPECT_EQ(shell.reply("settings_save", {{"settings", settings}}),
                  "reject \"invalid args `settings` for command `settings_save`: invalid value: `" +
                      key + "` holds a NUL character, which no path can hold\"");
        // The fake's reader lets a NUL through, so the rejection has to come from outside the
        // settings service and before it saves.
        EXPECT_EQ(shell.settings->saves, 0) << key;
        EXPECT_EQ(shell.engine->restarts, 0) << key;
    }
}

}  // namespace
}  // namespace vorlane::ipc
