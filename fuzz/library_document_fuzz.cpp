// A query library document as downloaded: its front matter taken off, its lines, and the SQL
// statement in its first fenced block after the query heading.
//
// Invariants: the body is the end of the text; lines lie in the body in order and hold no line
// feed; the statement, when there is one, is not blank and has no white space at its ends, and
// every line of it is text of the body.

#include <string>

#include "core/white_space.hpp"
#include "library/document_text.hpp"
#include "support/fuzz_support.hpp"

using namespace vorlane::library;
using vorlane::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = vorlane::fuzz::as_text(data, size);
    const auto body = strip_front_matter(text);
    require(text.ends_with(body), "the body is the end of the document");

    const auto lines = split_lines(body);
    const char* after_last = body.data();
    for (const auto line : lines) {
        require(line.data() >= after_last && line.data() + line.size() <= body.data() + body.size(),
                "lines lie in the body in order");
        require(line.find('\n') == std::string_view::npos, "a line holds no line feed");
        after_last = line.data() + line.size();
    }
    if (const auto heading = find_query_heading(lines))
        require(*heading < lines.size(), "the heading is one of the lines");

    const auto statement = document_statement(body);
    if (!statement)
        return 0;
    require(!statement->empty() && vorlane::core::trim_white_space(*statement) == *statement,
            "a statement is trimmed and not blank");
    for (const auto line : split_lines(*statement))
        require(body.find(line) != std::string_view::npos,
                "a statement's lines come from the body");
    return 0;
}
