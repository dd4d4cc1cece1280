/*
 * Checks the text helpers on raw bytes, mostly where characters and bytes differ: multi-byte
 * characters, invalid UTF-8 and letters beyond ASCII. The inputs are written as hex escapes so
 * that the exact bytes are visible.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

using vorlane::core::count_chars;
using vorlane::core::equals_ignoring_ascii_case;
using vorlane::core::escape_for_message;
using vorlane::core::is_valid_utf8;
using vorlane::core::to_valid_utf8;
using vorlane::core::truncate_chars;

TEST(TruncateChars, CutsByCharactersNotBytes) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const std::string e_acute = "\xC3\xA9";
    // The limit counts characters of the text itself and the dots come on top, so "abcd" cut at 3
    // gives six characters. Text exactly at the limit gets no dots.
    const Case cases[] = {
        {"", 0, ""},
        {"abc", 0, "..."},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc..."},
        {e_acute + e_acute + e_acute, 2, e_acute + e_acute + "..."},
        {e_acute + e_acute, 2, e_acute + e_acute},
        {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncate_chars(c.text, c.limit), c.expected) << c.text << " / " << c.limit;
    }
}

TEST(TruncateChars, KeepsLimitCharactersAtTheRealLogLimit) {
    const std::string exact(16000, 'x');
    EXPECT_EQ(truncate_chars(exact, 16000), exact);
    std::string wide;
    for (int i = 0; i < 16001; ++i)
        wide += "\xC3\xA9";
    const auto cut = truncate_chars(wide, 16000);
    // 16001 two-byte characters are cut to 16000, which is 32000 bytes plus three for the dots.
    EXPECT_EQ(cut.size(), 16000u * 2 + 3);
    EXPECT_TRUE(cut.ends_with("\xC3\xA9..."));
}

TEST(ToValidUtf8, ReplacesOnlyInvalidSequences) {
    EXPECT_EQ(to_valid_utf8("ok \xC3\xA9"), "ok \xC3\xA9");
    // The literal is split because a hex escape takes every hex digit that follows, and "b" would
    // become part of it.
    EXPECT_EQ(to_valid_utf8("a\xFF"
                            "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(to_valid_utf8("\xC3"), "\xEF\xBF\xBD");
    // These bytes encode a surrogate, which UTF-8 forbids, and each of the three gets its own
    // replacement character.
    EXPECT_EQ(to_valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(EscapeForMessage, ShortFormsPrintableAsciiAndCodePoints) {
    // The string with a zero byte needs its length given, as it would otherwise end at that byte.
    // Invalid bytes are shown as the replacement character, one for each byte.
    const std::pair<std::string, std::string> cases[] = {
        {"aws.ec2-x_1", "aws.ec2-x_1"},
        {"a\tb\rc\nd", "a\\tb\\rc\\nd"},
        {"it's \"q\" \\", "it\\'s \\\"q\\\" \\\\"},
        {std::string("a\0b\x7f", 4), "a\\u{0}b\\u{7f}"},
        {"\xC3\xA9\xF0\x9F\x98\x80", "\\u{e9}\\u{1f600}"},
        {"a\xFF\xE2\x82", "a\\u{fffd}\\u{fffd}\\u{fffd}"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(escape_for_message(text), shown) << text;
}

TEST(CountChars, CountsScalarsAndEachInvalidByte) {
    EXPECT_EQ(count_chars(""), 0u);
    EXPECT_EQ(count_chars("ab\xC3\xA9\xF0\x9F\x98\x80"), 4u);
    // A sequence cut short counts byte by byte: two invalid bytes and the "x" make 3.
    EXPECT_EQ(count_chars("\xE2\x82x"), 3u);
}

TEST(IsValidUtf8, AcceptsOnlyStrictUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xEF\xBB\xBFwith a byte-order mark", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // é € 😀
        {"\xC3", false},                                 // cut short
        {"\xC0\xAF", false},                             // overlong
        {"\xE0\x80\xAF", false},                         // overlong
        {"\xED\xA0\x80", false},                         // surrogate
        {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
        {"\xFF", false},
        {"a\x80", false},
    };
    // PrintToString shows the bytes in escaped form, so a failure message stays readable for
    // invalid text.
    for (const auto& c : cases)
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST(EqualsIgnoringAsciiCase, FoldsAsciiLettersAlone) {
    EXPECT_TRUE(equals_ignoring_ascii_case("Content-Type", "content-type"));
    EXPECT_TRUE(equals_ignoring_ascii_case("UTF-8", "utf-8"));
    EXPECT_TRUE(equals_ignoring_ascii_case("", ""));
    EXPECT_FALSE(equals_ignoring_ascii_case("utf8", "utf-8"));
    EXPECT_FALSE(equals_ignoring_ascii_case("location", "locatioN "));
    // Only A-Z fold: "[" and "{" are not a pair, nor are the two cases of a letter beyond ASCII.
    EXPECT_FALSE(equals_ignoring_ascii_case("[", "{"));
    // Both pairs differ by 0x20, just as "A" and "a" do (5B and 7B, 89 and A9), so folding by that
    // bit alone would match them.
    EXPECT_FALSE(equals_ignoring_ascii_case("\xC3\x89", "\xC3\xA9"));
}
