#pragma once

#include <string>

namespace vorlane::base {

// The C library's message for the error number followed by " (os error N)", the one form in which
// operating-system errors reach messages.
std::string errno_text(int error);

}  // namespace vorlane::base
