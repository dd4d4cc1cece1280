#pragma once

#include <string_view>

namespace vorlane::shell {

// The window's default icon as PNG bytes, built into the program from icons/. Never empty.
std::string_view builtin_window_icon_png();

}  // namespace vorlane::shell
