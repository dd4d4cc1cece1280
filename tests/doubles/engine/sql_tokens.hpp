// A small SQL tokenizer: enough to recognise the engine's own statements and resource names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::double_engine {

struct Token {
    enum class Kind { Word, QuotedName, String, Dot, Other };
    Kind kind;
    std::string text;   // a word as written; a quoted name or string without quotes, unescaped
    std::size_t begin;  // position in the source text
    std::size_t end;    // position just after the token

    // True for a word or a quoted name: something that can name a provider, service, ...
    bool is_name() const { return kind == Kind::Word || kind == Kind::QuotedName; }
    // True for a word equal to `keyword`, ignoring ASCII case.
    bool is_keyword(std::string_view keyword) const;
};

// Returns the tokens of `text`; blanks and comments are skipped. Words are runs of ASCII
// letters, digits, '_' and '-' (so provider versions and hyphenated names stay whole).
std::vector<Token> tokenize(std::string_view text);

// Returns `name` as a double-quoted SQL identifier, doubling any double quote inside.
std::string quote_identifier(std::string_view name);

}  // namespace vorlane::double_engine
