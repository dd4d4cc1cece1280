#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>

namespace vorlane::async {

// The program's shared asynchronous runtime: one io_context run by a set of worker threads for
// tasks, and a separate thread pool for blocking work (see run_blocking in async/blocking.hpp).
// Destruction shuts both down, joins every thread and then destroys every task that has not
// ended, those parked on a primitive (mutex, notification, event, stop token, watch, one-shot)
// included, on the destroying thread: what their frames hold is released even when nothing would
// ever wake them.
class Runtime {
  public:
    // Starts `worker_threads` threads on the io_context and `blocking_threads` in the pool (each
    // at least 1). Throws std::system_error when a thread cannot be started (there is no runtime
    // to report through yet).
    Runtime(unsigned worker_threads, unsigned blocking_threads);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The executor that tasks run on.
    boost::asio::any_io_executor executor() const;
    // The executor of the blocking pool; only for run_blocking and work that must not run on a
    // task thread.
    boost::asio::any_io_executor blocking_executor() const;

    // Stops both: tasks not yet finished are abandoned (their frames are destroyed with the
    // io_context), blocking work already running is waited for, queued blocking work is dropped.
    // Idempotent; must not be called from a thread of the runtime.
    void shutdown();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Starts `task` as a detached task on its own strand of `executor`. An exception that escapes the
// task ends it silently (tasks report their failures as values).
void spawn_detached(const boost::asio::any_io_executor& executor,
                    boost::asio::awaitable<void> task);

// A handle that can abort a task started with spawn_abortable.
class TaskHandle {
  public:
    TaskHandle() = default;
    // Asks the task to stop: its current wait is cancelled (the coroutine sees operation_aborted
    // and unwinds, running its destructors). Does nothing when the task has ended or the handle
    // is empty. Callable from any thread; returns without waiting for the task to end.
    void abort() const;
    // True once the task has ended (normally, by an exception or by an abort).
    bool finished() const;

  private:
    friend TaskHandle spawn_abortable(const boost::asio::any_io_executor&,
                                      boost::asio::awaitable<void>);
    struct Control;
    std::shared_ptr<Control> control_;
};

// Starts `task` like spawn_detached and returns a handle that can abort it. Dropping the handle
// does not abort the task.
TaskHandle spawn_abortable(const boost::asio::any_io_executor& executor,
                           boost::asio::awaitable<void> task);

}  // namespace vorlane::async
