/*
 * Runs every spawn of a job on one dedicated thread. spawn queues a task and blocks on a future;
 * serve takes the tasks in order and runs them, passing along the registry that the destructor
 * uses to kill what is still tracked.
 */
#include "platform/process_job.hpp"

#include "platform/group_registry.hpp"

#include <cerrno>
#include <future>
#include <system_error>

namespace vorlane::platform {

ProcessJob::ProcessJob() : registry_(std::make_shared<GroupRegistry>()) {}

Result<std::unique_ptr<ProcessJob>, int> ProcessJob::create() {
    std::unique_ptr<ProcessJob> job(new ProcessJob());
    try {
        job->thread_ = std::thread([raw = job.get()] { raw->serve(); });
    } catch (const std::system_error& error) {
        // An errno of 0 would read as no error, so EAGAIN takes its place.
        return fail(error.code().value() != 0 ? error.code().value() : EAGAIN);
    }
    return job;
}

ProcessJob::~ProcessJob() {
    registry_->kill_all();
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ProcessJob::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return closing_ || !tasks_.empty(); });
        // closing_ alone does not end the loop: queued spawns still run first, so their waiters
        // get an answer.
        if (tasks_.empty())
            return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

Result<ChildProcess, SpawnError> ProcessJob::spawn(const ChildSpec& spec) {
    std::promise<Result<ChildProcess, SpawnError>> done;
    auto result = done.get_future();
    {
        std::lock_guard lock(mutex_);
        // Capturing by reference works because spawn blocks until the answer is set; calling it
        // from the job's own thread would wait forever.
        tasks_.push_back([&] {
            // Only allocations throw in there; the waiter below must get an answer either way.
            try {
                done.set_value(spawn_child(spec, registry_));
            } catch (...) {
                done.set_value(fail(SpawnError{SpawnError::Stage::Start, ENOMEM}));
            }
        });
    }
    wake_.notify_one();
    return result.get();
}

}  // namespace vorlane::platform
