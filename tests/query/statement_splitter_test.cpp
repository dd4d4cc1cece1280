/*
 * Pins down how split_statements cuts a text at its semicolons, with one table of cases run
 * through one loop. Pieces come back in order, trimmed and without their semicolon, and a piece
 * with nothing but white space and comments is dropped. Quotes and comments hide a semicolon, and
 * left open they run to the end of the text. The rules are simpler than PostgreSQL's own: block
 * comments do not nest and dollar quotes mean nothing.
 */
#include "query/statement_splitter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vorlane::query::split_statements;

namespace {

struct SplitCase {
    const char* name;
    std::string sql;
    std::vector<std::string> statements;
};

// U+00A0 and U+3000 as UTF-8 bytes, written as escapes because they would look like plain spaces
// here.
const std::string kNoBreakSpace = "\xC2\xA0";
const std::string kIdeographicSpace = "\xE3\x80\x80";

}  // namespace

TEST(SplitStatements, FollowsTheQuoteAndCommentRules) {
    const SplitCase cases[] = {
        {"empty text", "", {}},
        {"white space only", " \t\r\n\v\f ", {}},
        {"comments only", "-- one\n/* two */ -- three", {}},
        {"semicolons only", ";;; ;", {}},
        {"two statements and a trailing comment",
         "  SELECT 1 ;\n SELECT 2; -- done",
         {"SELECT 1", "SELECT 2"}},
        {"trailing text without a semicolon", "SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"empty statements between semicolons",
         "SELECT 1;;  ; SELECT 2;",
         {"SELECT 1", "SELECT 2"}},
        {"semicolon in single quotes", "SELECT 'a;b'; SELECT 2", {"SELECT 'a;b'", "SELECT 2"}},
        {"semicolon in double quotes", "SELECT \"a;b\" FROM t", {"SELECT \"a;b\" FROM t"}},
        {"semicolon in a line comment", "SELECT 1 -- x;y\n+ 1", {"SELECT 1 -- x;y\n+ 1"}},
        {"semicolon in a block comment", "SELECT /* ; */ 1", {"SELECT /* ; */ 1"}},
        {"doubled single quote stays in the string",
         "SELECT 'it''s;still'; SELECT 3",
         {"SELECT 'it''s;still'", "SELECT 3"}},
        {"doubled double quote stays in the identifier",
         "SELECT \"a\"\";b\"; SELECT 4",
         {"SELECT \"a\"\";b\"", "SELECT 4"}},
        {"line comment then a statement", "-- lead\nSELECT 1;", {"-- lead\nSELECT 1"}},
        {"carriage return does not end a line comment",
         "-- a\r;b\nSELECT 1",
         {"-- a\r;b\nSELECT 1"}},
        {"block comments do not nest",
         "SELECT /* a /* b */ 1; SELECT 2 */",
         {"SELECT /* a /* b */ 1", "SELECT 2 */"}},
        {"unterminated block comment swallows the rest",
         "SELECT 1 /* ; SELECT 2;",
         {"SELECT 1 /* ; SELECT 2;"}},
        {"unterminated quote runs to the end", "SELECT 'abc; def", {"SELECT 'abc; def"}},
        {"comment only piece between statements is dropped",
         "SELECT 1; /* nothing */ ; SELECT 2",
         {"SELECT 1", "SELECT 2"}},
        {"lone minus sign", "-", {"-"}},
        {"lone slash", "/", {"/"}},
        {"minus before another character", "SELECT 3-1", {"SELECT 3-1"}},
        {"star slash outside a comment is content", "*/", {"*/"}},
        {"backslash does not escape a quote",
         "SELECT 'a\\'; SELECT 'b'",
         {"SELECT 'a\\'", "SELECT 'b'"}},
        {"dollar quoting is not recognised", "SELECT $$a;b$$", {"SELECT $$a", "b$$"}},
        {"non-ASCII copied unchanged", "SELECT 'ção';SELECT 'π'", {"SELECT 'ção'", "SELECT 'π'"}},
        {"no-break and ideographic spaces are trimmed",
         kNoBreakSpace + "SELECT 1" + kIdeographicSpace + ";",
         {"SELECT 1"}},
        {"no-break space alone is not content", kNoBreakSpace + ";" + kNoBreakSpace, {}},
        {"next line, line separator and medium space are trimmed",
         "\xC2\x85SELECT 1\xE2\x81\x9F\xE2\x80\xA8",
         {"SELECT 1"}},
        {"control characters are content", "\x01", {"\x01"}},
        {"comments inside a statement are kept",
         "  /* head */ SELECT 1 -- tail\n ; ",
         {"/* head */ SELECT 1 -- tail"}},
    };
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT, so one failing case does not hide the ones after it.
        EXPECT_EQ(split_statements(c.sql), c.statements) << c.name;
    }
}
