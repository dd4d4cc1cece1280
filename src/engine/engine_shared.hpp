#pragma once

#include "async/watch.hpp"
#include "base/guarded.hpp"
#include "core/log_tail.hpp"
#include "engine/engine_status.hpp"
#include "engine/running_engine.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace vorlane::engine {

// What MCP-server commands need: kept after an unexpected exit, cleared by a stop.
struct EngineInfo {
    std::filesystem::path executable;
    std::filesystem::path data_folder;
};

// The engine state shared by the handle, its starts and its monitors.
struct EngineShared {
    // Closed when the last holder (the handle or a monitor) lets go.
    async::WatchSender<EngineStatus> status{EngineStatus{}};
    base::Guarded<std::optional<RunningEngine>> running;
    base::Guarded<std::optional<EngineInfo>> info;
    // Every stop step adds one; a monitor whose generation is behind stays silent.
    std::atomic<std::uint64_t> generation{0};
};

}  // namespace vorlane::engine
