#pragma once

#include "engine/readiness.hpp"

namespace vorlane::connection {

// The engine start's readiness probe over the wire: connect within the probe limit, run
// "SHOW VERSION" bounded by the time left to the attempt's deadline, and accept exactly one row.
engine::ReadinessProbe wire_readiness_probe();

}  // namespace vorlane::connection
