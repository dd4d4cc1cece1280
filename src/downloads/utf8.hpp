#pragma once

#include <string_view>

namespace vorlane::downloads {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence. A
// byte-order mark is an ordinary character here.
bool is_valid_utf8(std::string_view bytes);

}  // namespace vorlane::downloads
