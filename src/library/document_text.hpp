#pragma once

// Reading a library document: its body without front matter, and the SQL statement it presents.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::library {

// The text without a leading front-matter block ("---" line, content, "---" line) and without
// the line breaks right after it. Text that opens no block, or whose block never closes, comes
// back whole.
std::string_view strip_front_matter(std::string_view text);

// The lines of `body`: each ends at a line feed (a carriage return before it belongs to the
// end); text after the last line feed is one more line when it is not empty.
std::vector<std::string_view> split_lines(std::string_view body);

// The position of the first line that, trimmed, is "## query" in any letter case.
std::optional<std::size_t> find_query_heading(const std::vector<std::string_view>& lines);

// The trimmed content of the first "```sql" block (in any letter case, closed by a "```" line or
// running to the end), or nothing when there is no such block or it is empty.
std::optional<std::string> extract_sql_statement(const std::vector<std::string_view>& lines);

// The statement a document body presents: the first block after the query heading, else the
// first block of the whole body.
std::optional<std::string> document_statement(std::string_view body);

}  // namespace vorlane::library
