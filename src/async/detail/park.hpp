#pragma once

// Parking a coroutine on a shared, mutex-guarded state until another thread wakes it. The
// primitives of this folder (mutex, notification, event, stop token, watch, one-shot) are built on
// this one operation; nothing outside src/async needs it.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorlane::async::detail {

// What a wake-up says to the woken coroutine besides success or abort. Primitives give their own
// meaning to the numbers; `ready` is used when the condition held at once.
using WakeTag = std::uint8_t;
inline constexpr WakeTag ready = 0;

class WaitList;
class ParkRegistry;

// The part of every primitive's state that parked coroutines need: the lock that guards the
// primitive and the queue of parked waiters, oldest first. Primitives derive from it and keep
// their own fields under the same lock.
struct ParkState {
    ParkState();
    ~ParkState();
    ParkState(const ParkState&) = delete;
    ParkState& operator=(const ParkState&) = delete;

    std::mutex mutex;
    std::unique_ptr<WaitList> waiters;  // never null
};

// Waiters taken out of a ParkState under its lock, to be woken after the lock is released (waking
// under the lock would let a handler's destruction re-enter the primitive).
class Wakeups {
  public:
    Wakeups();
    ~Wakeups();  // wakes whatever was not woken explicitly, with success
    Wakeups(Wakeups&&) noexcept;
    Wakeups& operator=(Wakeups&&) = delete;

    // Wakes every collected waiter now with operation_aborted instead of success (each resumes on
    // its own executor, never inline).
    void abort_all();
    bool empty() const;

  private:
    friend class WaitList;
    class ParkRegistry;
    struct Entries;
    std::unique_ptr<Entries> entries_;
    WakeTag tag_ = ready;
};

// The following take the state's lock as a parameter, so the compiler sees that it is held.

// True when no coroutine is parked.
bool no_waiters(const ParkState& state, const std::unique_lock<std::mutex>& held);
// How many coroutines are parked.
std::size_t waiter_count(const ParkState& state, const std::unique_lock<std::mutex>& held);
// Takes the oldest parked waiter (if any) to be woken with `tag` once the lock is released.
Wakeups take_oldest(ParkState& state, const std::unique_lock<std::mutex>& held, WakeTag tag);
// Takes every parked waiter, to be woken with `tag` once the lock is released.
Wakeups take_all(ParkState& state, const std::unique_lock<std::mutex>& held, WakeTag tag);

// Called under the state's lock (passed in): true when the wait can end without parking.
using TryFinish = std::function<bool(const std::unique_lock<std::mutex>& held)>;

// Parks the calling coroutine on `state` unless `try_finish` returns true. Returns {success, ready}
// when `try_finish` succeeded, {success, tag} when woken by a taker, and {operation_aborted, ready}
// when the coroutine's wait was cancelled while parked (the waiter then leaves the queue and took
// nothing). Never throws for these outcomes.
struct ParkOutcome {
    boost::system::error_code error;
    WakeTag tag = ready;
};
boost::asio::awaitable<ParkOutcome> park_unless(std::shared_ptr<ParkState> state,
                                                TryFinish try_finish);

// Destroys, without resuming them, the coroutines parked on `state` that run in the context of
// `registry`: what shutting that context down does to them (see park_service.hpp).
void drop_parked_in(ParkState& state, const ParkRegistry& registry);

// Throws boost::system::system_error(operation_aborted): how a cancelled wait ends the waiting
// coroutine, in the manner of every Asio operation awaited with use_awaitable.
[[noreturn]] void throw_aborted();

}  // namespace vorlane::async::detail
