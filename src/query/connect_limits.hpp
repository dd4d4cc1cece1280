#pragma once

#include <chrono>

namespace vorlane::query {

// Every time limit for reaching the engine, in one place. Tests may shorten them.
struct ConnectLimits {
    // The engine start's readiness probe.
    std::chrono::milliseconds probe{300};
    // Connections for statement runs and one-shot queries.
    std::chrono::milliseconds session{1500};
};

}  // namespace vorlane::query
