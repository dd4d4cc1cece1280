#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlane::core {

// The one rule for cutting texts: a text longer than `limit` Unicode scalar values becomes its
// first `limit` characters followed by "...". Shorter texts come back unchanged. Bytes that are not
// valid UTF-8 count as one character each and are kept as they are.
std::string truncate_chars(std::string_view text, std::size_t limit);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace vorlane::core
