/*
 * Plays a scripted version run, and works out from the same script which version its output
 * states.
 */
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "modes.hpp"

namespace vorlane::double_engine {

int run_version(const VersionScript& script) {
    std::fwrite(script.stdout_text.data(), 1, script.stdout_text.size(), stdout);
    // Flushed before the sleep, so that a reader on a pipe has the text while the process still
    // hangs.
    std::fflush(stdout);
    std::fwrite(script.stderr_text.data(), 1, script.stderr_text.size(), stderr);
    std::fflush(stderr);
    if (script.hang_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(script.hang_ms));
    }
    return script.exit_code;
}

std::string reported_version(const VersionScript& script) {
    std::istringstream lines(script.stdout_text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, second;
        if (!(words >> first)) {
            continue;
        }
        if (words >> second) {
            // Every leading v is dropped: "tool v1.2.3" gives "1.2.3".
            const auto digits = second.find_first_not_of('v');
            if (digits != std::string::npos) {
                return second.substr(digits);
            }
        }
        // Only the first line that holds a word counts; without a usable second word the default
        // is returned.
        break;
    }
    return "0.9.1";
}

}  // namespace vorlane::double_engine
