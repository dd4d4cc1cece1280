#pragma once

#include <chrono>
#include <string>

namespace vorlane::engine {

// A limit as it appears in messages: "10" for ten seconds, "0.3" for 300 milliseconds.
std::string seconds_text(std::chrono::milliseconds limit);

}  // namespace vorlane::engine
