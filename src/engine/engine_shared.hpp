#pragma once

#include "async/watch.hpp"
#include "core/log_tail.hpp"
#include "engine/engine_status.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace vorlane::engine {

// What statement runs need of the engine that answered its readiness check.
struct RunningEngine {
    std::shared_ptr<core::LogTail> tail;
    std::uint16_t port = 0;
};

// What MCP-server commands need: kept after an unexpected exit, cleared by a stop.
struct EngineInfo {
    std::filesystem::path executable;
    std::filesystem::path data_folder;
};

// A value behind its own short-held mutex: only copies and replacements, never held across a wait
// or while another such lock is taken.
template <typename T>
class Guarded {
  public:
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Runs `f` on the value under the lock and returns its result.
    template <typename F>
    auto with(F&& f) {
        std::lock_guard lock(mutex_);
        return f(value_);
    }

  private:
    mutable std::mutex mutex_;
    T value_{};
};

// The engine state shared by the handle, its starts and its monitors.
struct EngineShared {
    // Closed when the last holder (the handle or a monitor) lets go.
    async::WatchSender<EngineStatus> status{EngineStatus{}};
    Guarded<std::optional<RunningEngine>> running;
    Guarded<std::optional<EngineInfo>> info;
    // Every stop step adds one; a monitor whose generation is behind stays silent.
    std::atomic<std::uint64_t> generation{0};
};

}  // namespace vorlane::engine
