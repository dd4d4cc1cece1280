#pragma once

#include <cstddef>
#include <string_view>

namespace vorlane::query {

// Byte length of the Unicode white-space character (White_Space property) that starts at
// text[pos], or 0 when the character there is not white space. Fails never; a position at or past
// the end gives 0.
std::size_t white_space_length_at(std::string_view text, std::size_t pos);

// The text without white-space characters at either end.
std::string_view trim_white_space(std::string_view text);

// The text without white-space characters at its start.
std::string_view trim_leading_white_space(std::string_view text);

}  // namespace vorlane::query
