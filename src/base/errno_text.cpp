#include "base/errno_text.hpp"

#include <fmt/format.h>

#include <cstring>

namespace vorlane::base {

std::string errno_text(int error) {
    char buffer[256];
    // The GNU strerror_r returns a pointer that may or may not be the buffer.
    const char* message = ::strerror_r(error, buffer, sizeof buffer);
    return fmt::format("{} (os error {})", message, error);
}

}  // namespace vorlane::base
