#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlane::core {

// The one rule for cutting texts: a text longer than `limit` Unicode scalar values becomes its
// first `limit` characters followed by "...". Shorter texts come back unchanged. Bytes that are not
// valid UTF-8 count as one character each and are kept as they are.
std::string truncate_chars(std::string_view text, std::size_t limit);

// The number of Unicode scalar values in `text`, a byte that is not valid UTF-8 counting as one.
std::size_t count_chars(std::string_view text);

// The first `limit` characters of `text`, counted as count_chars counts them; the whole text when
// it has no more.
std::string_view take_chars(std::string_view text, std::size_t limit);

// Whether `a` and `b` are the same text when ASCII letters are compared without case (other
// bytes must be equal), as names in protocols are (charsets, header names, Markdown keywords).
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// The text as messages quote a name or an id: tab, carriage return and line feed as \t, \r, \n;
// a backslash before ', " and \; other characters from U+0020 to U+007E as they are; every other
// character as \u{hex} (lower case, no leading zeros). A byte that is not valid UTF-8 shows as
// \u{fffd}.
std::string escape_for_message(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace vorlane::core
