/*
 * Reads a number from a file, adds one and writes it back.
 */
#include "start_counter.hpp"

#include <fstream>

#include "log.hpp"

namespace vorlane::double_engine {

std::int64_t increment_start_counter(const std::string& path) {
    std::int64_t count = 0;
    {
        // The inner block closes the file before it is reopened for truncation.
        std::ifstream in(path);
        if (!(in >> count)) {
            count = 0;
        }
    }
    ++count;
    std::ofstream out(path, std::ios::trunc);
    out << count << '\n';
    if (!out) {
        log_line("cannot write the start counter " + path);
    }
    return count;
}

}  // namespace vorlane::double_engine
