/*
 * Starts and stops the one engine process and publishes its progress. start and stop take the same
 * lock, so they do not overlap. A start first stops the current engine, then finds the executable,
 * checks its version, settles the data folder and launches, sending a status as each step
 * succeeds; a failed step ends in fail_start. The state in shared_ is also held by the monitor
 * that watches for the engine's exit, and its generation number ties each monitor to its own
 * start.
 */
#include "engine/engine_lifecycle.hpp"

#include "async/runtime.hpp"
#include "base/errno_text.hpp"
#include "engine/display_path.hpp"
#include "engine/engine_command.hpp"
#include "engine/engine_monitor.hpp"
#include "engine/engine_texts.hpp"
#include "engine/port_reservation.hpp"
#include "engine/version_check.hpp"
#include "platform/process_job.hpp"

#include <fmt/format.h>

#include <unistd.h>

// GCC 12 reports Asio's coroutine-frame allocator as mismatched new/delete in the larger coroutines
// below; the pair is Asio's own operator new and delete, so the warning is a false positive.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace vorlane::engine {

namespace asio = boost::asio;

Result<std::unique_ptr<EngineLifecycle>, std::string> EngineLifecycle::create(
    asio::any_io_executor executor, LifecycleConfig config) {
    // Made before the object because launch spawns each engine through the job; without a job
    // there is no lifecycle at all.
    auto job = platform::ProcessJob::create();
    if (!job) {
        return fail(fmt::format(texts::kNoSupervision, base::errno_text(job.error())));
    }
    return std::unique_ptr<EngineLifecycle>(
        new EngineLifecycle(std::move(executor), std::move(config), std::move(*job)));
}

EngineLifecycle::EngineLifecycle(asio::any_io_executor executor, LifecycleConfig config,
                                 std::unique_ptr<platform::ProcessJob> job)
    : executor_(std::move(executor)), config_(std::move(config)), job_(std::move(job)) {}

EngineLifecycle::~EngineLifecycle() {
    // The child goes before the job it was spawned in, whatever order the members are declared in.
    child_.reset();
    job_.reset();
}

asio::awaitable<EngineStatus> EngineLifecycle::start() {
    // The guard lives in the coroutine's frame, so the lock stays held across each wait until the
    // start has succeeded or failed.
    auto guard = co_await lifecycle_.lock();
    co_return co_await start_locked(guard);
}

asio::awaitable<void> EngineLifecycle::stop() {
    auto guard = co_await lifecycle_.lock();
    co_await stop_locked(guard);
    // Sent only after the child has been dealt with. start_locked also calls stop_locked but skips
    // this, since it sends its own Starting status next.
    shared_->status.send(EngineStatus{});
}

// The guard is not used; asking for it makes callers show that they hold the lock.
asio::awaitable<void> EngineLifecycle::stop_locked(const async::LockGuard&) {
    // First, so that the current engine's monitor ignores the end asked for below.
    shared_->generation.fetch_add(1);
    // Cleared before the child is asked to end, so new readers are not handed the port of an
    // engine that is going away.
    shared_->running.set(std::nullopt);
    shared_->info.set(std::nullopt);
    if (config_.close_idle_session)
        config_.close_idle_session();
    if (auto child = std::move(child_))
        co_await platform::stop_child(*child, config_.limits.stop_wait);
}

// The status arrives with the fields that earlier steps filled in, so a failed version check still
// shows where the engine was found.
EngineStatus EngineLifecycle::fail_start(EngineStatus status, std::string error,
                                         std::vector<std::string> lines) {
    status.state = EngineState::Failed;
    status.error = std::move(error);
    status.log_tail = std::move(lines);
    shared_->status.send(status);
    return status;
}

asio::awaitable<EngineStatus> EngineLifecycle::start_locked(const async::LockGuard& lifecycle) {
    co_await stop_locked(lifecycle);
    // Taken after stop_locked has raised it, so it differs from the number the previous engine's
    // monitor holds.
    const auto generation = shared_->generation.load();
    // A copy that serves the whole start: settings changed while a step is waiting take effect at
    // the next start.
    const auto settings = this->settings();
    const auto& limits = config_.limits;

    EngineStatus status;
    status.state = EngineState::Starting;
    shared_->status.send(status);

    auto location = find_engine(settings.engine_path, config_.discovery());
    if (!location)
        co_return fail_start(status, location.error(), {});
    status.location = display_path(location->path);
    status.location_source = location_source_text(*location);
    shared_->status.send(status);

    auto version = co_await check_engine_version(location->path, limits.version_check);
    if (!version)
        co_return fail_start(status, version.error(), {});
    status.version = *version;
    shared_->status.send(status);

    auto folder = resolve_data_folder(settings.approot, config_.data_folders, ::getpid());
    if (!folder)
        co_return fail_start(status, data_folder_error_text(folder.error()), {});
    status.data_folder = display_path(folder->folder);
    status.data_folder_source = std::string(data_folder_source_text(folder->source));
    status.data_folder_note = folder->note;
    shared_->status.send(status);

    co_return co_await launch(std::move(status), location->path, folder->folder, settings.env_file,
                              generation);
}

asio::awaitable<EngineStatus> EngineLifecycle::launch(EngineStatus status,
                                                      std::filesystem::path executable,
                                                      std::filesystem::path data_folder,
                                                      std::optional<std::string> env_file,
                                                      std::uint64_t generation) {
    const auto& limits = config_.limits;
    // Only an engine that exits before it is ready gets another attempt, on a newly reserved port;
    // a failed reservation or spawn, or any other outcome, ends the start. With spawn_attempts at
    // 3, exits in attempts 1 and 2 loop back and a third one fails.
    for (int attempt = 1;; ++attempt) {
        auto port = reserve_port();
        if (!port) {
            co_return fail_start(
                status, fmt::format(texts::kNoFreePort, base::errno_text(port.error())), {});
        }
        platform::ChildCommand command{executable, server_arguments(*port, data_folder, env_file),
                                       data_folder};
        auto spawned = platform::spawn_supervised(*job_, executor_, command);
        if (!spawned)
            co_return fail_start(status, spawned.error().text, {});
        auto child = std::move(*spawned);
        status.endpoint = fmt::format("127.0.0.1:{}", *port);
        // Set anew in each attempt, so a retry gets the full time to become ready.
        const auto deadline = Clock::now() + limits.readiness_attempt;

        auto outcome = co_await wait_until_ready(*child, *port, deadline, limits, config_.probe);
        if (outcome.kind == ReadyOutcome::Kind::Exited && attempt < limits.spawn_attempts) {
            co_await platform::stop_child(*child, limits.stop_wait);
            continue;
        }
        if (outcome.kind != ReadyOutcome::Kind::Ready) {
            // The lines are taken before the child is stopped, so the tail is not pushed out by
            // what it logs while shutting down.
            auto lines = child->log()->last_lines(limits.failure_tail_lines);
            co_await platform::stop_child(*child, limits.stop_wait);
            co_return fail_start(status, std::move(outcome.text), std::move(lines));
        }

        // On Ready the text is a version, which then replaces the one found before the launch; on
        // the other outcomes it is the error text used above.
        if (!outcome.text.empty())
            status.version = outcome.text;
        // The slot before the info, and both before "running", so a reader that sees running finds
        // both filled.
        shared_->running.set(RunningEngine{*port, child->log()});
        shared_->info.set(EngineInfo{executable, data_folder});
        status.state = EngineState::Running;
        shared_->status.send(status);
        // Begins after Running has been sent, so a report of the engine's end follows that status.
        // It must also come before the move below, while child still gives access to the exit and
        // the log.
        async::spawn_detached(
            executor_, watch_engine_exit(child->exit(), child->log(), shared_, generation, status,
                                         limits.failure_tail_lines));
        child_ = std::move(child);
        co_return status;
    }
}

}  // namespace vorlane::engine
