/*
 * Finds the SQL statement in a Markdown document and can cut off its front matter.
 * document_statement splits the body into lines, looks for the query heading and takes the first
 * SQL block from there, falling back to the whole body. strip_front_matter is a separate step that
 * nothing here calls. The functions pass views into the caller's text, which must outlive them;
 * only the extracted statement is a copy.
 */
#include "library/document_text.hpp"

#include "core/text.hpp"
#include "core/white_space.hpp"

#include <algorithm>

namespace vorlane::library {
namespace {

// `text` without Unicode white space at its end.
std::string_view trim_end(std::string_view text) {
    // White space can be several bytes long, so the text is scanned forward; `end` stays just past
    // the last character that is not white space.
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t space = core::white_space_length_at(text, pos);
        if (space > 0) {
            pos += space;
            continue;
        }
        ++pos;
        // Step over the continuation bytes of a multi-byte character.
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
        end = pos;
    }
    return text.substr(0, end);
}

}  // namespace

std::string_view strip_front_matter(std::string_view text) {
    std::size_t pos = 0;
    if (text.starts_with("---\n"))
        pos = 4;
    else if (text.starts_with("---\r\n"))
        pos = 5;
    else
        return text;
    while (pos < text.size()) {
        const auto feed = text.find('\n', pos);
        const std::size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
        // Only the end is trimmed, so an indented "---" does not close the block. With "---\na:
        // 1\n---\n\nBody", the scan starts at 4, passes the line ending at 9, closes at 13 and
        // returns "Body".
        if (trim_end(text.substr(pos, next - pos)) == "---") {
            const auto body = text.find_first_not_of("\r\n", next);
            return body == std::string_view::npos ? std::string_view() : text.substr(body);
        }
        pos = next;
    }
    return text;
}

std::vector<std::string_view> split_lines(std::string_view body) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < body.size()) {
        const auto feed = body.find('\n', pos);
        // Only a non-empty rest gets here; with no line feed after it, a carriage return at its
        // end is kept.
        if (feed == std::string_view::npos) {
            lines.push_back(body.substr(pos));
            break;
        }
        auto line = body.substr(pos, feed - pos);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        pos = feed + 1;
    }
    return lines;
}

std::optional<std::size_t> find_query_heading(const std::vector<std::string_view>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (core::equals_ignoring_ascii_case(core::trim_white_space(lines[i]), "## query"))
            return i;
    return std::nullopt;
}

std::optional<std::string> extract_sql_statement(const std::vector<std::string_view>& lines) {
    const auto opening = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
        return core::equals_ignoring_ascii_case(core::trim_white_space(line), "```sql");
    });
    if (opening == lines.end())
        return std::nullopt;
    std::string joined;
    for (auto line = opening + 1; line != lines.end(); ++line) {
        if (core::trim_white_space(*line) == "```")
            break;
        // split_lines took the line feeds away, so they are put back between lines, but not before
        // the first.
        if (line != opening + 1)
            joined += '\n';
        joined += *line;
    }
    const auto statement = core::trim_white_space(joined);
    // An empty first block ends the search; later blocks in the same lines are not tried.
    if (statement.empty())
        return std::nullopt;
    return std::string(statement);
}

std::optional<std::string> document_statement(std::string_view body) {
    const auto lines = split_lines(body);
    if (const auto heading = find_query_heading(lines)) {
        const std::vector<std::string_view> after(lines.begin() + static_cast<long>(*heading),
                                                  lines.end());
        if (auto statement = extract_sql_statement(after))
            return statement;
    }
    // Also reached when a heading exists but no usable block follows it, so a block above the
    // heading can still be found.
    return extract_sql_statement(lines);
}

}  // namespace vorlane::library
