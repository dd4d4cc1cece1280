#include "log.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vorlane::double_engine {

namespace {

void write_all(const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace

void log_line(std::string_view text) {
    std::string line = "vorlane-engine-double: ";
    line.append(text);
    line.push_back('\n');
    write_all(line);
}

void raw_stderr_line(std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    write_all(line);
}

}  // namespace vorlane::double_engine
