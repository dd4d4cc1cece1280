// Front matter, the query heading and the statement block of library documents.
#include "library/document_text.hpp"

#include <gtest/gtest.h>

namespace vorlane::library {
namespace {

// The opening line has to be three dashes and nothing more before its line end, while the closing
// line may carry white space behind the dashes, though none before them. Without both lines the
// text comes back whole.
TEST(DocumentText, StripsAClosedFrontMatterBlockOnly) {
    struct Case {
        std::string text;
        std::string body;
    };
    // Behind the closing line, empty lines go but indentation stays: in the second case the \r\n
    // is dropped and the two blanks before "indented" are kept.
    const Case cases[] = {
        {"---\ntitle: x\n---\n\n\ntext\n", "text\n"},
        {"---\r\ntitle: x\r\n---  \r\n\r\n  indented", "  indented"},
        {"---\n", "---\n"},                                          // never closed
        {"---\ntitle: x\n", "---\ntitle: x\n"},                      // never closed
        {"--- \ntitle: x\n---\nbody", "--- \ntitle: x\n---\nbody"},  // no opening line
        {"---\nx\n ---\nbody", "---\nx\n ---\nbody"},                // a blank before the close
        {"---\nx\n---", ""},
        // Trailing white space is Unicode's: a no-break space, an ideographic space, a vertical
        // tab.
        {"---\nx\n---\u00A0\u3000\v\nbody", "body"},
        // A blank before the close stays, even a Unicode one.
        {"---\nx\n\u2003---\nbody", "---\nx\n\u2003---\nbody"},
        {"no front matter", "no front matter"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strip_front_matter(c.text), c.body) << ::testing::PrintToString(c.text);
}

TEST(DocumentText, SplitsLinesAtLineFeeds) {
    // The \r before a line feed is cut off, the empty line between b and c is kept, and a final
    // line feed starts no further line.
    EXPECT_EQ(split_lines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
    EXPECT_EQ(split_lines("a\n"), (std::vector<std::string_view>{"a"}));
    EXPECT_TRUE(split_lines("").empty());
}

TEST(DocumentText, FindsTheStatementAfterTheQueryHeadingElseTheFirstBlock) {
    struct Case {
        const char* why;
        std::string body;
        // Empty when there is no statement, which the comparison keeps apart from an empty string.
        std::optional<std::string> statement;
    };
    // A statement loses its outer white space only: "  SELECT\n    2" becomes "SELECT\n    2".
    // When the block after the heading is blank, the first block of the document is tried and no
    // other: with the heading on top that is the same blank block, so the result is nullopt
    // although block B follows.
    const Case cases[] = {
        {"a block", "intro\n```sql\nSELECT 1\n```\n", "SELECT 1"},
        {"the heading in any case, blanks around",
         "```sql\nSELECT 0\n```\n \t## QuErY \n```SQL\n  SELECT\n    2\n```", "SELECT\n    2"},
        {"no heading: the first block", "```sql\nSELECT 1\n```\n```sql\nSELECT 2\n```", "SELECT 1"},
        {"three number signs is no heading", "```sql\nA\n```\n### query\n```sql\nB\n```", "A"},
        {"no blank is no heading", "```sql\nA\n```\n##query\n```sql\nB\n```", "A"},
        {"an empty block after the heading: the first block of all",
         "```sql\nA\n```\n## query\n```sql\n\n```", "A"},
        {"the first block is the empty one", "## query\n```sql\n  \n```\n```sql\nB\n```",
         std::nullopt},
        {"no closing fence", "```sql\nSELECT 1\n  FROM t", "SELECT 1\n  FROM t"},
        {"a closing fence with blanks after it", "```sql\nA\n```   \nB", "A"},
        {"four backticks do not close", "```sql\nA\n````\nB", "A\n````\nB"},
        {"four backticks do not open", "````sql\nA\n```", std::nullopt},
        {"text after the letters does not open", "```sql title\nA\n```", std::nullopt},
        {"no block", "just text", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(document_statement(c.body), c.statement) << c.why;
}

}  // namespace
}  // namespace vorlane::library
