#pragma once

#include "base/result.hpp"

#include <cstdint>

namespace vorlane::engine {

// A TCP port on 127.0.0.1 that the system just handed out: a listener is opened on port 0 and
// closed again at once. Fails with the errno of the step that failed.
Result<std::uint16_t, int> reserve_port();

}  // namespace vorlane::engine
