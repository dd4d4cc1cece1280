/*
 * Checks how settings are cleaned up, written as JSON and read back. Raw texts go through
 * clean_optional_text and normalise_settings, settings_file_text lays a Settings out as indented
 * JSON, and read_settings_text turns such text back into a Settings or an error string with a line
 * and column. Output and errors are compared as exact strings, so a change of wording, key order
 * or spacing fails here. The tests share no state and work on text in memory.
 */
#include "core/settings.hpp"

#include <gtest/gtest.h>

using namespace vorlane::core;

namespace {

// Gives rejected text's error, or a marker when the text was accepted, so a fault that slips
// through shows up as a plain mismatch instead of an access to an error that is not there.
std::string read_error(std::string_view text) {
    auto read = read_settings_text(text);
    return read ? std::string("<accepted>") : read.error();
}

}  // namespace

TEST(CleanOptionalText, TrimsQuotesAndBlanks) {
    struct Case {
        std::optional<std::string> in;
        std::optional<std::string> out;
    };
    // Blanks and quotes come off both ends in any mix until neither is left, and the quotes need
    // not pair up: three in front of /opt/v and two behind it all go. Quotes inside the text stay.
    // Text with nothing left becomes absent rather than empty. The last case has Unicode blanks,
    // U+3000 in front and U+00A0 behind.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\"\"", std::nullopt},
        {" \" \" ", std::nullopt},
        {"  \"C:\\Tools\\vorlane.exe\"  ", "C:\\Tools\\vorlane.exe"},
        {"\"\"\"/opt/v\"\"", "/opt/v"},
        {"a \"quoted\" b", "a \"quoted\" b"},
        {"\xE3\x80\x80/x\xC2\xA0\n", "/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clean_optional_text(c.in), c.out) << c.in.value_or("<absent>");
}

// The optional texts lose quotes as well as blanks, but the model keeps its quotes: "m" with
// blanks around it becomes "m" with the quotes still there.
TEST(NormaliseSettings, CleansTextsAndOnlyTrimsTheModel) {
    Settings settings;
    settings.engine_path = " \"/opt/vorlane\" ";
    settings.env_file = "  ";
    settings.inference = InferenceSettings{BackendKind::OpenaiCompatible, "  \"m\"  ", " \"\" ",
                                           "\" /bin/copilot \"", true};
    const auto normal = normalise_settings(settings);
    EXPECT_EQ(normal.engine_path, "/opt/vorlane");
    EXPECT_EQ(normal.env_file, std::nullopt);
    EXPECT_EQ(normal.inference->model, "\"m\"");
    EXPECT_EQ(normal.inference->base_url, std::nullopt);
    EXPECT_EQ(normal.inference->program, "/bin/copilot");

    // The model is a plain string and can't be absent, so a blank one ends as the empty string
    // where a blank env_file ends as nullopt.
    settings.inference->model = "   ";
    EXPECT_EQ(normalise_settings(settings).inference->model, "");
}

// Absent values are written as null rather than left out, and the text ends at the closing brace
// without a newline.
TEST(SettingsFileText, MatchesTheFileLayout) {
    Settings settings;
    settings.engine_path = "C:\\Tools\\vorlane.exe";
    settings.inference =
        InferenceSettings{BackendKind::Anthropic, "", std::nullopt, std::nullopt, false};
    EXPECT_EQ(settings_file_text(settings),
              "{\n"
              "  \"enginePath\": \"C:\\\\Tools\\\\vorlane.exe\",\n"
              "  \"envFile\": null,\n"
              "  \"approot\": null,\n"
              "  \"safetyMode\": \"safe\",\n"
              "  \"inference\": {\n"
              "    \"kind\": \"anthropic\",\n"
              "    \"model\": \"\",\n"
              "    \"baseUrl\": null,\n"
              "    \"program\": null,\n"
              "    \"subagents\": false\n"
              "  }\n"
              "}");
    // The compact writer uses the same keys in the same order on one line, with a null for the
    // whole inference block when there is none.
    EXPECT_EQ(write_settings_json(Settings{}),
              R"({"enginePath":null,"envFile":null,"approot":null,"safetyMode":"safe",)"
              R"("inference":null})");
}

TEST(ReadSettings, RoundTripsEveryValue) {
    Settings settings;
    // A quote, a backslash, a newline and a two-byte character each have to survive escaping on
    // the way out and parsing on the way in.
    settings.engine_path = "/a\"b\\c\n\xC3\xA9";
    settings.approot = "/data";
    settings.safety_mode = SafetyMode::FullAccess;
    settings.inference =
        InferenceSettings{BackendKind::GithubCopilot, "gpt", "https://x", "/bin/c", true};
    auto read = read_settings_text(settings_file_text(settings));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, settings);
}

// Keys match by exact case, so "Safetymode" counts as unknown: its value "x" is not checked as a
// safety mode and the default Safe stays.
TEST(ReadSettings, DefaultsForMissingKeysAndIgnoresUnknownOnes) {
    auto read = read_settings_text(
        R"({"other":[1,{"x":2}],"inference":{"kind":"gemini","extra":null},"Safetymode":"x"})");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->safety_mode, SafetyMode::Safe);
    ASSERT_TRUE(read->inference);
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(*read->inference,
              (InferenceSettings{BackendKind::Gemini, "", std::nullopt, std::nullopt, false}));
    auto empty = read_settings_text("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, Settings{});
}

TEST(ReadSettings, RepeatsInsideSkippedContentAreNotFaults) {
    for (const std::string text :
         {R"({"other":{"a":1,"a":2},"safetyMode":"read_only"})",
          R"({"other":1,"other":2,"safetyMode":"read_only"})",
          R"({"inference":{"kind":"gemini","x":1,"x":2},"safetyMode":"read_only"})"}) {
        // safetyMode comes after the repeated keys in each text, so finding ReadOnly shows that
        // reading went on past them.
        const auto read = read_settings_text(text);
        ASSERT_TRUE(read.has_value()) << text << ": " << read.error();
        EXPECT_EQ(read->safety_mode, SafetyMode::ReadOnly) << text;
    }
}

TEST(ReadSettings, RejectsTheWholeFileOnAnyFault) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The column is where the reader stood when it noticed the fault. In the first duplicate case
    // the second safetyMode key fills columns 22 to 33, so the error names 33, its closing quote.
    // A missing kind is known only once the inference object closes, at column 44.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \n ", "EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {R"({"safetyMode":"safe","safetyMode":"safe"})",
         "duplicate field `safetyMode` at line 1 column 33"},
        {R"({"inference":{"kind":"gemini","kind":"gemini"}})",
         "duplicate field `kind` at line 1 column 36"},
        {R"({"safetyMode":"SAFE"})",
         "unknown variant `SAFE`, expected one of `read_only`, `safe`, `delete_safe`, "
         "`full_access` at line 1 column 20"},
        {R"({"inference":{"kind":"Gemini"}})",
         "unknown variant `Gemini`, expected one of `gemini`, `anthropic`, `openai_compatible`, "
         "`github_copilot` at line 1 column 29"},
        {R"({"enginePath":"/x","inference":{"model":"m"}})",
         "missing field `kind` at line 1 column 44"},
        {R"({"enginePath":5})", "invalid type: integer `5`, expected a string at line 1 column 15"},
        {R"({"inference":{"kind":"gemini","subagents":1}})",
         "invalid type: integer `1`, expected a boolean at line 1 column 43"},
        {R"({"inference":{"kind":"gemini","model":null}})",
         "invalid type: null, expected a string at line 1 column 42"},
        {R"({"inference":"gemini"})",
         "invalid type: string \"gemini\", expected struct InferenceSettings at line 1 column 21"},
        {R"([])", "invalid type: sequence, expected struct Settings at line 1 column 2"},
        {R"({} {})", "trailing characters at line 1 column 4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

// These readers take values that are already parsed, so their messages match those for the file
// but carry no line and column. A key that matches nothing gives Ignore, not an error.
TEST(ReadSettings, ParsedValueReadersForCommandArguments) {
    EXPECT_EQ(*read_safety_mode("delete_safe"), SafetyMode::DeleteSafe);
    EXPECT_EQ(read_safety_mode("Safe").error().message,
              "unknown variant `Safe`, expected one of `read_only`, `safe`, `delete_safe`, "
              "`full_access`");
    EXPECT_EQ(read_inference_settings(nlohmann::json::object()).error().message,
              "missing field `kind`");
    EXPECT_EQ(match_settings_key("approot"), SettingsKey::Approot);
    EXPECT_EQ(match_settings_key("Approot"), SettingsKey::Ignore);
}
