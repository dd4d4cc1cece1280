/*
 * Cuts query text into single statements and trims them, without parsing the SQL. skip_token steps
 * over a quoted text, a comment or one plain character as a unit. split_statements moves forward
 * with it, so semicolons inside quotes or comments do not end a statement, and significant_text
 * uses it to pass leading comments.
 */
#include "statement_text.hpp"

#include <cctype>

namespace vorlane::double_engine {

namespace {

bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool starts_comment(std::string_view text, std::size_t at) {
    return at + 1 < text.size() &&
           ((text[at] == '-' && text[at + 1] == '-') || (text[at] == '/' && text[at + 1] == '*'));
}

}  // namespace

// Needs at to be inside text. The result is greater than at, which lets callers loop to the end;
// an unclosed quote or comment runs to the end of text.
std::size_t skip_token(std::string_view text, std::size_t at) {
    const char c = text[at];
    if (c == '\'' || c == '"') {
        std::size_t i = at + 1;
        while (i < text.size()) {
            if (text[i] == c) {
                // A doubled quote stays inside the quoted text.
                if (i + 1 < text.size() && text[i + 1] == c) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return text.size();
    }
    if (c == '-' && at + 1 < text.size() && text[at + 1] == '-') {
        const std::size_t end = text.find('\n', at);
        return end == std::string_view::npos ? text.size() : end + 1;
    }
    if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
        const std::size_t end = text.find("*/", at + 2);
        return end == std::string_view::npos ? text.size() : end + 2;
    }
    return at + 1;
}

std::vector<std::string> split_statements(std::string_view text) {
    std::vector<std::string> statements;
    std::size_t start = 0;
    std::size_t i = 0;
    auto finish_piece = [&](std::size_t end) {
        const std::string_view piece = text.substr(start, end - start);
        // Pieces with only blanks or comments are dropped, but the others are stored untrimmed:
        // "SELECT ';'; ; SELECT 2" gives "SELECT ';'" and " SELECT 2".
        if (!significant_text(piece).empty()) {
            statements.emplace_back(piece);
        }
    };
    while (i < text.size()) {
        if (text[i] == ';') {
            finish_piece(i);
            start = i + 1;
            ++i;
            continue;
        }
        i = skip_token(text, i);
    }
    finish_piece(text.size());
    return statements;
}

std::string significant_text(std::string_view statement) {
    std::size_t begin = 0;
    while (begin < statement.size()) {
        if (is_blank(statement[begin])) {
            ++begin;
        } else if (starts_comment(statement, begin)) {
            begin = skip_token(statement, begin);
        } else {
            break;
        }
    }
    std::size_t end = statement.size();
    // Only blanks and semicolons are removed here; a comment at the end stays.
    while (end > begin && (is_blank(statement[end - 1]) || statement[end - 1] == ';')) {
        --end;
    }
    return std::string(statement.substr(begin, end - begin));
}

}  // namespace vorlane::double_engine
