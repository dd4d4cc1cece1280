/*
 * Checks the rule for library entry ids at its edges, then the texts built from an id: the
 * messages for one that is refused or cannot be fetched, and the flat file name its document is
 * cached under.
 */
#include "library/entry_id.hpp"
#include "library/library_texts.hpp"

#include <gtest/gtest.h>

namespace vorlane::library {
namespace {

TEST(EntryId, AllowsTwoToFourLowerCaseSegmentsOfAtMost200Bytes) {
    // 2 + 198 = 200 bytes, the longest id allowed; the table adds one more b to get a refused one.
    const std::string at_limit = "a/" + std::string(198, 'b');
    struct Case {
        std::string id;
        bool valid;
    };
    // The nul case gives its length of 5, as without it the string would end at "a/b", a valid id.
    const Case cases[] = {
        {"aws/ec2", true},
        {"a-b/c_d/e1/f2", true},
        {at_limit, true},
        {at_limit + "b", false},
        {"a", false},
        {"/", false},
        {"/a/b", false},
        {"a/b/", false},
        {"a//b", false},
        {"a/b/c/d/e", false},
        {"../etc/passwd", false},
        {"a/..", false},
        {"a\\b/c", false},
        {std::string("a/b\0c", 5), false},
        {"A/b", false},
        {"a/b c", false},
        {"a/\xC3\xA9", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_library_entry_id(c.id), c.valid) << ::testing::PrintToString(c.id);
}

TEST(EntryId, MessagesShowTheIdEscaped) {
    EXPECT_EQ(not_an_entry("a"), "'a' is not a query library entry.");
    EXPECT_EQ(not_an_entry("a\tb"), "'a\\tb' is not a query library entry.");
    // Escapes go by character, not by byte: C3 A9 is the one character U+00E9.
    EXPECT_EQ(not_an_entry("\xC3\xA9"), "'\\u{e9}' is not a query library entry.");
    EXPECT_EQ(not_an_entry("'\"\\\r\n"), "'\\'\\\"\\\\\\r\\n' is not a query library entry.");
    EXPECT_EQ(not_an_entry(std::string("a\0b\x7f", 4)),
              "'a\\u{0}b\\u{7f}' is not a query library entry.");
    EXPECT_EQ(not_an_entry("\xF0\x9F\x98\x80"), "'\\u{1f600}' is not a query library entry.");
    EXPECT_EQ(entry_not_fetched("a/b"), "The query library entry a/b could not be fetched.");
}

TEST(EntryId, DocumentFilesJoinTheSegments) {
    EXPECT_EQ(document_file_name("a/b/c"), "a__b__c.md");
}

}  // namespace
}  // namespace vorlane::library
