/*
 * Tests a bounded buffer of log lines that numbers each pushed line from zero and keeps the latest
 * thousand. Readers either ask for the last few lines or remember next_seq and later ask for what
 * has arrived since. Lines are named after their position in a push loop, so a gap, a repetition
 * or a wrong starting point is visible in the result. Writers and readers may work on the same
 * tail at once.
 */
#include "core/log_tail.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using vorlane::core::LogTail;

namespace {

// The upper bound is included, so the range must not be empty: numbered(0, 2) gives three lines.
std::vector<std::string> numbered(std::uint64_t first, std::uint64_t last_inclusive) {
    std::vector<std::string> out;
    for (auto i = first; i <= last_inclusive; ++i)
        out.push_back("line " + std::to_string(i));
    return out;
}

// Counting starts at 0 on each call, so the text equals the sequence number only in a tail that
// was empty before.
void push_numbered(LogTail& tail, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i)
        tail.push_line("line " + std::to_string(i));
}

}  // namespace

TEST(LogTail, NewTailIsEmpty) {
    LogTail tail;
    EXPECT_EQ(tail.next_seq(), 0u);
    EXPECT_TRUE(tail.last_lines(40).empty());
    EXPECT_TRUE(tail.lines_since(0).empty());
}

TEST(LogTail, LastLinesKeepsPushOrder) {
    LogTail tail;
    push_numbered(tail, 3);
    // Asking for more than there is returns what exists, oldest first.
    EXPECT_EQ(tail.last_lines(5), numbered(0, 2));
    EXPECT_EQ(tail.last_lines(2), numbered(1, 2));
    EXPECT_TRUE(tail.last_lines(0).empty());
}

TEST(LogTail, WrapsAroundAtOneThousandLines) {
    LogTail tail;
    push_numbered(tail, 1001);
    EXPECT_EQ(tail.next_seq(), 1001u);
    EXPECT_EQ(tail.last_lines(1000), numbered(1, 1000));
    EXPECT_EQ(tail.last_lines(5000).size(), 1000u);
}

TEST(LogTail, LinesSinceAfterWrap) {
    LogTail tail;
    push_numbered(tail, 1500);
    // A number that has already dropped out is treated as the oldest one kept: 1500 pushes less
    // 1000 leave 500 as the first.
    EXPECT_EQ(tail.lines_since(0), numbered(500, 1499));
    EXPECT_EQ(tail.lines_since(1498), numbered(1498, 1499));
    // The next number to be given and anything beyond it yield an empty list, not an error.
    EXPECT_TRUE(tail.lines_since(1500).empty());
    EXPECT_TRUE(tail.lines_since(2000).empty());
}

TEST(LogTail, MarkCollectsLinesPushedAfterIt) {
    LogTail tail;
    push_numbered(tail, 10);
    // The mark is the number the next line will get, so that line is included.
    const auto mark = tail.next_seq();
    tail.push_line("a");
    tail.push_line("");
    tail.push_line("c");
    EXPECT_EQ(tail.lines_since(mark), (std::vector<std::string>{"a", "", "c"}));

    // When more than the ring holds arrives after the mark, only what is retained comes back.
    const auto old_mark = tail.next_seq();
    push_numbered(tail, 1200);
    // The mark is 13, so the new lines have numbers 13 to 1212. The thousand kept begin at 213,
    // which is the line named 200.
    EXPECT_EQ(tail.lines_since(old_mark), numbered(200, 1199));
}

TEST(LogTail, CutsLinesAtFourThousandCharacters) {
    LogTail tail;
    const std::string exact(4000, 'x');
    tail.push_line(exact);
    // A line of exactly 4000 characters stays whole; with one more it is cut and gets three dots
    // on top of the 4000.
    tail.push_line(exact + "y");
    // The limit counts characters, not bytes: 4001 letters of two bytes are cut to 8000 bytes, and
    // no letter is split.
    std::string wide;
    for (int i = 0; i < 4001; ++i)
        wide += "\xC3\xA9";
    tail.push_line(wide);
    const auto lines = tail.last_lines(3);
    EXPECT_EQ(lines[0], exact);
    EXPECT_EQ(lines[1], exact + "...");
    EXPECT_EQ(lines[2], wide.substr(0, 8000) + "...");
}

TEST(LogTail, ConcurrentPushesKeepNumbersConsecutive) {
    LogTail tail;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&tail] { push_numbered(tail, 500); });
    // Readers run alongside the writers; every copy they get is bounded.
    while (tail.next_seq() < 2000)
        ASSERT_LE(tail.last_lines(10).size(), 10u);
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(tail.next_seq(), 2000u);
    // Four writers with 500 lines each make 2000, of which half are retained.
    EXPECT_EQ(tail.lines_since(0).size(), 1000u);
    EXPECT_EQ(tail.lines_since(1990).size(), 10u);
}
