#pragma once

#include <sys/types.h>

#include <mutex>
#include <set>

namespace vorlane::platform {

// The process groups of a job's children that have not been reaped yet. Reaping happens under the
// registry's lock, so kill_all never signals a group id that the system may already have reused.
class GroupRegistry {
  public:
    void add(pid_t group) {
        std::lock_guard lock(mutex_);
        groups_.insert(group);
    }

    // Runs `reap` (which must not block for long) under the lock and forgets the group when it
    // returns true. Returns what `reap` returned.
    template <typename Reap>
    bool reap_locked(pid_t group, Reap&& reap) {
        std::lock_guard lock(mutex_);
        const bool reaped = reap();
        if (reaped)
            groups_.erase(group);
        return reaped;
    }

    // Sends SIGKILL to every group still registered.
    void kill_all() noexcept;

  private:
    std::mutex mutex_;
    std::set<pid_t> groups_;  // leaders' pids, which are also the group ids
};

}  // namespace vorlane::platform
