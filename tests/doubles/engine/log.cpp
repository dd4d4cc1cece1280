/*
 * Assembles each line completely before writing, so that it normally leaves in one call; write_all
 * loops only for interrupted or partial writes.
 */
#include "log.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vorlane::double_engine {

void write_all(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A result of zero stops the loop too, since left would never shrink.
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void log_line(std::string_view text) {
    std::string line = "vorlane-engine-double: ";
    line.append(text);
    line.push_back('\n');
    write_all(STDERR_FILENO, line);
}

void raw_stderr_line(std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    write_all(STDERR_FILENO, line);
}

}  // namespace vorlane::double_engine
