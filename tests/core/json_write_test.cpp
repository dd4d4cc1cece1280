/*
 * Fixes the exact text of written JSON: how strings are quoted, how objects are ordered in compact
 * form and how the indented form is laid out. Values are built in memory and the result is
 * compared as text, because a parsed comparison would hide differences in escapes, order and
 * spacing. Invalid UTF-8 is repaired on the way out instead of raising an error.
 */
#include "core/json_write.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vorlane::core;

TEST(JsonQuote, EscapesByTheProgramsRules) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    // The text with a zero byte needs an explicit length, since it would otherwise end at that
    // byte. The slash and the byte 7F pass unescaped, as do valid multi-byte characters.
    const Case cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"bad\xFFtail", "\"bad\xEF\xBF\xBDtail\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json_quote(c.text), c.quoted) << c.text;
}

TEST(CompactJson, RecordsKeepInsertionOrderMapsUseByteOrder) {
    // An ordered object keeps the sequence of assignment, so zeta stays in front of Alpha.
    nlohmann::ordered_json record;
    record["zeta"] = 1;
    record["Alpha"] = nullptr;
    record["alpha"] = {1, 2};
    EXPECT_EQ(to_compact_json(record), R"({"zeta":1,"Alpha":null,"alpha":[1,2]})");

    // The plain type sorts its keys by bytes: capitals come before small letters, and characters
    // outside ASCII come last.
    const nlohmann::json map = {{"b", 1}, {"a", true}, {"B", "x"}, {"\xC3\xA9", 0}};
    EXPECT_EQ(to_compact_json(map), "{\"B\":\"x\",\"a\":true,\"b\":1,\"\xC3\xA9\":0}");
}

TEST(CompactJson, NeverThrowsOnInvalidUtf8) {
    // Key and value are both damaged: FF is invalid anywhere, and C3 lacks its second byte. Each
    // becomes one replacement character.
    const nlohmann::json value = {{"k\xFF", "v\xC3"}};
    EXPECT_EQ(to_compact_json(value), "{\"k\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}");
}

TEST(PrettyJson, MatchesTheSettingsFileLayout) {
    // The nested object must be of the ordered type too; sorted keys would put "empty" first.
    nlohmann::ordered_json inner;
    inner["kind"] = "anthropic";
    inner["model"] = "";
    inner["empty"] = nlohmann::ordered_json::object();
    nlohmann::ordered_json outer;
    outer["enginePath"] = "C:\\Tools\\vorlane.exe";
    outer["inference"] = inner;
    // The layout uses two spaces per level, keeps an empty object on one line and adds no line
    // break at the end.
    EXPECT_EQ(to_pretty_json(outer),
              "{\n"
              "  \"enginePath\": \"C:\\\\Tools\\\\vorlane.exe\",\n"
              "  \"inference\": {\n"
              "    \"kind\": \"anthropic\",\n"
              "    \"model\": \"\",\n"
              "    \"empty\": {}\n"
              "  }\n"
              "}");
}
