/*
 * Runs coroutines on a group of io_context threads, with a separate pool for blocking work, and
 * starts tasks there. Each task gets its own strand and runs inside spawn_guarded, and its
 * completion handler discards any exception. An abortable task also shares a Control block with
 * its handle: abort() posts to the task's strand, and the completion handler marks the end on that
 * same strand, so the two never overlap.
 */
#include "async/runtime.hpp"

#include "async/detail/spawn_guard.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace vorlane::async {

namespace asio = boost::asio;

struct Runtime::Impl {
    // The work guard keeps run() from returning while no task exists. Counts of 0 are raised to 1,
    // so Runtime(0, 0) still has one thread of each kind.
    Impl(unsigned worker_threads, unsigned blocking_threads)
        : work(asio::make_work_guard(io)), pool(std::max(1U, blocking_threads)) {
        unsigned count = std::max(1U, worker_threads);
        workers.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            workers.emplace_back([this] { io.run(); });
        }
    }

    void shutdown() {
        if (stopped) {
            return;
        }
        // A plain flag, so calls must not overlap; it makes the destructor's call after an
        // explicit shutdown() return at once.
        stopped = true;
        work.reset();
        // Makes every run() return without draining the queue; the joins below would otherwise
        // wait for all remaining tasks.
        io.stop();
        for (auto& worker : workers) {
            worker.join();
        }
        workers.clear();
        pool.stop();
        pool.join();
    }

    // Declared first, so destroyed last: whatever handlers it still holds are destroyed after the
    // threads have been joined.
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    asio::thread_pool pool;
    std::vector<std::thread> workers;
    bool stopped = false;
};

Runtime::Runtime(unsigned worker_threads, unsigned blocking_threads)
    : impl_(std::make_unique<Impl>(worker_threads, blocking_threads)) {}

Runtime::~Runtime() {
    shutdown();
}

asio::any_io_executor Runtime::executor() const {
    return impl_->io.get_executor();
}

asio::any_io_executor Runtime::blocking_executor() const {
    return impl_->pool.get_executor();
}

void Runtime::shutdown() {
    impl_->shutdown();
}

void spawn_detached(const asio::any_io_executor& executor, asio::awaitable<void> task) {
    // The strand keeps one task's steps from overlapping although several threads run the
    // io_context; separate tasks may still run in parallel.
    asio::co_spawn(asio::make_strand(executor), detail::spawn_guarded(std::move(task)),
                   [](std::exception_ptr, auto&&) {});
}

// Shared by the handle and the task's completion. Every field is touched only on the task's
// strand, which is what makes emitting the signal safe against the task's own progress.
struct TaskHandle::Control {
    explicit Control(asio::strand<asio::any_io_executor> s) : strand(std::move(s)) {}

    asio::strand<asio::any_io_executor> strand;
    asio::cancellation_signal signal;
    bool ended = false;
    std::atomic<bool> finished{false};  // readable from any thread
};

void TaskHandle::abort() const {
    if (!control_) {
        return;
    }
    // The lambda owns a reference to the Control, so the handle may be dropped before it runs.
    asio::post(control_->strand, [control = control_] {
        if (!control->ended) {
            // A co_spawned coroutine reacts only to terminal cancellation by default; a weaker
            // type would be filtered out.
            control->signal.emit(asio::cancellation_type::terminal);
        }
    });
}

// An empty handle reports false, the same as a running task.
bool TaskHandle::finished() const {
    return control_ && control_->finished.load();
}

TaskHandle spawn_abortable(const asio::any_io_executor& executor, asio::awaitable<void> task) {
    TaskHandle handle;
    handle.control_ = std::make_shared<TaskHandle::Control>(asio::make_strand(executor));
    // This copy goes into the completion handler and keeps the signal alive after the caller drops
    // the handle.
    auto control = handle.control_;
    asio::co_spawn(
        control->strand, detail::spawn_guarded(std::move(task)),
        asio::bind_cancellation_slot(control->signal.slot(), [control](std::exception_ptr, auto&&) {
            // Runs on the strand. Later aborts must not
            // reach the finished task's leftovers.
            control->ended = true;
            control->finished = true;
            control->signal.slot().clear();
        }));
    return handle;
}

}  // namespace vorlane::async
