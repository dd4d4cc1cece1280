#pragma once

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>

namespace vorlane::async {

namespace detail {
struct MutexState;
}

// Proof of holding an AsyncMutex; releasing it (destruction, move-assignment or unlock()) hands
// the mutex to the oldest waiter. An empty guard (default-constructed or moved from) holds nothing.
class LockGuard {
  public:
    LockGuard() = default;
    ~LockGuard();
    LockGuard(LockGuard&& other) noexcept = default;
    LockGuard& operator=(LockGuard&& other) noexcept;
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

    // True while this guard holds the mutex.
    bool owns_lock() const noexcept { return state_ != nullptr; }
    explicit operator bool() const noexcept { return owns_lock(); }

    // Releases the mutex now; does nothing on an empty guard.
    void unlock();

  private:
    friend class AsyncMutex;
    explicit LockGuard(std::shared_ptr<detail::MutexState> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::MutexState> state_;
};

// An asynchronous mutex served first come, first served: lock() suspends the coroutine (never a
// thread) until the mutex is free and every earlier waiter has had its turn. Any thread may lock
// and release it. A waiter whose wait is cancelled (a time-out, the losing side of first_of)
// leaves the queue without taking the mutex, and without losing it when it was handed over at the
// same moment: the guard it received is then released straight away.
class AsyncMutex {
  public:
    AsyncMutex();
    // Waiters still queued are woken with operation_aborted. No guard may outlive the mutex's
    // users in a way that matters: a guard released after this still works and does nothing.
    ~AsyncMutex();
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    // The guard, once the mutex is ours. Throws boost::system::system_error(operation_aborted)
    // only when the waiting coroutine is cancelled; the mutex is then not held.
    boost::asio::awaitable<LockGuard> lock();

    // The guard when the mutex is free (and so nobody waits), else nothing. Never waits.
    std::optional<LockGuard> try_lock();

    // True while someone holds the mutex (a snapshot, for diagnostics and tests).
    bool is_locked() const;

    // How many coroutines are waiting (a snapshot, for tests).
    std::size_t waiting() const;

  private:
    std::shared_ptr<detail::MutexState> state_;
};

}  // namespace vorlane::async
