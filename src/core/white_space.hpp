#pragma once

#include <cstddef>
#include <string_view>

namespace vorlane::core {

// `text` without the Unicode white space (U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at both ends.
std::string_view trim_white_space(std::string_view text);

// Byte length of the white-space character (as above) that starts at `text[pos]`, or 0 when the
// character there is not white space or `pos` is at or past the end. Never fails.
std::size_t white_space_length_at(std::string_view text, std::size_t pos);

// Whether `text` is empty or holds only Unicode white space.
bool is_blank(std::string_view text);

}  // namespace vorlane::core
