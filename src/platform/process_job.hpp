#pragma once

#include "base/result.hpp"
#include "platform/child_process.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vorlane::platform {

// The children of one owner, tied to it: every child is started from the job's own thread, so the
// kernel sends each one SIGKILL when that thread ends (the parent-death signal follows the thread
// that forked), and the job kills every group it still tracks when it is released. Together with
// the death signal this leaves no child behind when the application ends, however it ends.
class ProcessJob {
  public:
    // A new job with its thread running, or the errno of a failed thread start.
    static Result<std::unique_ptr<ProcessJob>, int> create();

    ProcessJob(const ProcessJob&) = delete;
    ProcessJob& operator=(const ProcessJob&) = delete;
    // Kills every tracked group, then ends the job's thread.
    ~ProcessJob();

    // Starts the child on the job's thread and waits for the start; fails as spawn_child does, or
    // with Start and ENOMEM when the start ran out of memory.
    Result<ChildProcess, SpawnError> spawn(const ChildSpec& spec);

  private:
    ProcessJob();
    void serve();

    std::shared_ptr<GroupRegistry> registry_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;  // spawns waiting for the job's thread
    bool closing_ = false;
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace vorlane::platform
