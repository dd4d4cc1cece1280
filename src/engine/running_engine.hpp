#pragma once

#include "core/log_tail.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vorlane::engine {

// The engine that answered its readiness check, as statement runs need it: where it listens, and
// the tail of its standard error, read for the lines printed while a statement runs.
struct RunningEngine {
    std::uint16_t port = 0;
    std::shared_ptr<const core::LogTail> output;
};

// Copies the engine handle's running-engine slot (under the handle's own lock, held only for the
// copy); nothing when no engine runs.
using RunningEngineLookup = std::function<std::optional<RunningEngine>()>;

}  // namespace vorlane::engine
