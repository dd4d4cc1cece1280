#include "platform/line_splitter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane::platform {
namespace {

std::vector<std::string> split(const std::vector<std::string>& chunks,
                               std::size_t cap = 64 * 1024) {
    std::vector<std::string> lines;
    LineSplitter splitter([&](std::string line) { lines.push_back(std::move(line)); }, cap);
    for (const auto& chunk : chunks)
        splitter.feed(chunk);
    splitter.finish();
    return lines;
}

using Lines = std::vector<std::string>;

TEST(LineSplitter, SplitsAtLineFeedsAndDropsOneCarriageReturn) {
    struct Case {
        std::vector<std::string> chunks;
        Lines lines;
    };
    const Case cases[] = {
        {{"a\r\nb\nc"}, {"a", "b", "c"}},
        {{"a\r", "\nb\n"}, {"a", "b"}},  // CR and LF in different reads
        {{"x\ry\n"}, {"x\ry"}},          // a carriage return inside the line stays
        {{"end\r"}, {"end\r"}},          // at the end of the stream it stays too
        {{"a\r\r\n"}, {"a\r"}},          // only one is dropped
        {{"\n\n"}, {"", ""}},            // empty lines are lines
        {{""}, {}},
        {{"par", "tial", " line"}, {"partial line"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split(c.chunks), c.lines);
}

TEST(LineSplitter, ReplacesInvalidUtf8AndKeepsReading) {
    EXPECT_EQ(split({"ok\n\xff\xfe bad\nafter\n"}),
              (Lines{"ok", "\xEF\xBF\xBD\xEF\xBF\xBD bad", "after"}));
}

TEST(LineSplitter, CapsALineAndDropsTheRestUpToItsLineFeed) {
    EXPECT_EQ(split({"abcdef", "ghij\r\nnext\n"}, 4), (Lines{"abcd", "next"}));
    // A carriage return cut off by the cap is not taken from the kept bytes.
    EXPECT_EQ(split({"abc\rzz\n"}, 4), (Lines{"abc\r"}));
    const std::string huge(200 * 1024, 'x');
    const auto lines = split({huge, huge, "\nshort\n"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), LineSplitter::kDefaultCap);
    EXPECT_EQ(lines[1], "short");
}

}  // namespace
}  // namespace vorlane::platform
