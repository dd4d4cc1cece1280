#pragma once

#include <cstdint>

namespace vorlane::testing {

// A loopback port that nobody listened on a moment ago (a listener on port 0, closed at once); 0
// when none could be had. Someone else may take it before the caller does, so tests that start
// servers share the ctest lock `loopback_engine_ports`.
std::uint16_t free_port();

}  // namespace vorlane::testing
