#pragma once

#include <mutex>
#include <utility>

namespace vorlane::base {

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

}  // namespace vorlane::base
