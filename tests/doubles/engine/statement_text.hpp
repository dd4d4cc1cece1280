// Cutting a Query message into statements, and the text a statement is recognised by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlane::double_engine {

// Returns the statements of `text`, cut at semicolons outside quotes ('...', "...") and
// comments (-- to line end, /* ... */); each piece keeps its own text without the semicolon.
// Pieces that hold only blanks and comments are dropped. Never fails: an unterminated quote or
// comment runs to the end of the text.
std::vector<std::string> split_statements(std::string_view text);

// Returns the position just after the quoted text ('...', "..."), the comment or the single
// character that starts at `at`; an unterminated quote or comment runs to the end of the text.
std::size_t skip_token(std::string_view text, std::size_t at);

// Returns `statement` without leading blanks and comments and without trailing blanks and
// semicolons: the form hooks and built-in statements are compared with.
std::string significant_text(std::string_view statement);

}  // namespace vorlane::double_engine
