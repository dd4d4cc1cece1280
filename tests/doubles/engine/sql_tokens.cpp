/*
 * Turns SQL text into a flat list of tokens, and quotes names for use in SQL. tokenize walks the
 * text once from left to right and chooses a branch by the next character or two; read_quoted
 * takes over at an opening quote and gives back the position to resume from. A character that fits
 * no other branch becomes an Other token of its own, so there is no error result.
 */
#include "sql_tokens.hpp"

#include <cctype>

namespace vorlane::double_engine {

namespace {

bool is_word_char(char c) {
    // The cast is needed because isalnum is undefined for negative char values.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

// Reads a quoted token starting at `at` (the opening quote); a doubled quote is one quote.
// Returns the position after the closing quote (the end of text when there is none).
std::size_t read_quoted(std::string_view text, std::size_t at, std::string& out) {
    const char quote = text[at];
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            // For 'it''s' the pair at positions 3 and 4 adds one quote, giving it's, and the
            // function returns 7.
            if (i + 1 < text.size() && text[i + 1] == quote) {
                out.push_back(quote);
                i += 2;
                continue;
            }
            return i + 1;
        }
        out.push_back(text[i++]);
    }
    return i;
}

}  // namespace

bool Token::is_keyword(std::string_view keyword) const {
    // A quoted name is not a keyword, even when its text matches.
    if (kind != Kind::Word || text.size() != keyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(keyword[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++i;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            // Tested before the word branch, because '-' is also a word character.
            const std::size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (c == '"' || c == '\'') {
            Token token{c == '"' ? Token::Kind::QuotedName : Token::Kind::String, "", i, 0};
            i = read_quoted(text, i, token.text);
            // begin and end take in the quotes, so the span is longer than the token's text.
            token.end = i;
            tokens.push_back(std::move(token));
        } else if (c == '.') {
            tokens.push_back({Token::Kind::Dot, ".", i, i + 1});
            ++i;
        } else if (is_word_char(c)) {
            const std::size_t begin = i;
            while (i < text.size() && is_word_char(text[i])) {
                ++i;
            }
            tokens.push_back(
                {Token::Kind::Word, std::string(text.substr(begin, i - begin)), begin, i});
        } else {
            tokens.push_back({Token::Kind::Other, std::string(1, c), i, i + 1});
            ++i;
        }
    }
    return tokens;
}

std::string quote_identifier(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        // The name a"b becomes "a""b".
        if (c == '"') {
            quoted.push_back('"');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

}  // namespace vorlane::double_engine
