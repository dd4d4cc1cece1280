#pragma once

#include "core/settings.hpp"

#include "async/async_mutex.hpp"
#include "base/result.hpp"
#include "engine/data_folder.hpp"
#include "engine/discovery.hpp"
#include "engine/engine_limits.hpp"
#include "engine/engine_shared.hpp"
#include "engine/engine_status.hpp"
#include "engine/readiness.hpp"
#include "platform/supervised_child.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorlane::platform {
class ProcessJob;
}

namespace vorlane::engine {

// What the lifecycle is built from.
struct LifecycleConfig {
    DataFolderChoice data_folders;
    EngineLimits limits;
    std::function<core::EnginePaths()> settings;  // read anew at every start
    std::function<DiscoveryEnvironment()> discovery = &DiscoveryEnvironment::from_process;
    ReadinessProbe probe;
    // Closes the idle connection of statement runs unless a run holds it; part of every stop.
    std::function<void()> close_idle_session;
};

// The engine's start, restart and stop under one lifecycle lock, its status channel, and the job
// that ties every child of the engine handle to the application.
class EngineLifecycle {
  public:
    // Fails with "Could not set up process supervision: {}".
    static Result<std::unique_ptr<EngineLifecycle>, std::string> create(
        boost::asio::any_io_executor executor, LifecycleConfig config);

    EngineLifecycle(const EngineLifecycle&) = delete;
    EngineLifecycle& operator=(const EngineLifecycle&) = delete;
    // Kills every child still in the job. The status channel closes once the last monitor is gone.
    ~EngineLifecycle();

    // A copy of the current status.
    EngineStatus status() const { return shared_->status.current(); }

    // A receiver that counts the current status as seen.
    async::WatchReceiver<EngineStatus> subscribe() const { return shared_->status.subscribe(); }

    // Stops whatever runs, then finds, checks and starts the engine and waits until it answers.
    // Never fails: the result is the final status, running or failed.
    boost::asio::awaitable<EngineStatus> start();

    // Stops the engine (waiting for a start in progress to end first) and publishes stopped.
    boost::asio::awaitable<void> stop();

    const std::shared_ptr<EngineShared>& shared() const { return shared_; }
    platform::ProcessJob& job() { return *job_; }
    const boost::asio::any_io_executor& executor() const { return executor_; }
    core::EnginePaths settings() const {
        return config_.settings ? config_.settings() : core::EnginePaths{};
    }
    const EngineLimits& limits() const { return config_.limits; }

  private:
    EngineLifecycle(boost::asio::any_io_executor executor, LifecycleConfig config,
                    std::unique_ptr<platform::ProcessJob> job);

    boost::asio::awaitable<void> stop_locked(const async::LockGuard& lifecycle);
    boost::asio::awaitable<EngineStatus> start_locked(const async::LockGuard& lifecycle);
    // Spawns and waits for readiness, up to the attempt limit; the start's last steps.
    boost::asio::awaitable<EngineStatus> launch(EngineStatus status,
                                                std::filesystem::path executable,
                                                std::filesystem::path data_folder,
                                                std::optional<std::string> env_file,
                                                std::uint64_t generation);
    EngineStatus fail_start(EngineStatus status, std::string error, std::vector<std::string> lines);

    boost::asio::any_io_executor executor_;
    LifecycleConfig config_;
    std::unique_ptr<platform::ProcessJob> job_;
    std::shared_ptr<EngineShared> shared_ = std::make_shared<EngineShared>();
    async::AsyncMutex lifecycle_;
    // The running engine's process, from readiness to the next stop step; guarded by lifecycle_.
    std::unique_ptr<platform::SupervisedChild> child_;
};

}  // namespace vorlane::engine
