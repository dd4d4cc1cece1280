/*
 * Keeps the parked waiters and one stored wake-up under a single mutex, so a signal either finds a
 * waiter or is kept in the flag. Notifiers take waiters under the lock and release it before their
 * Wakeups object goes. Each wake-up carries a tag, by which notified() decides whether a cancelled
 * waiter must pass its signal on.
 */
#include "async/notify.hpp"

#include "async/detail/park.hpp"

#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/this_coro.hpp>

namespace vorlane::async {

namespace detail {

struct NotifyState : ParkState {
    bool stored = false;  // one wake-up kept for the next waiter
};

namespace {

// A wake-up from notify_one: it was meant for exactly one waiter, so it must not vanish when
// that waiter turns out to be cancelled.
constexpr WakeTag single_wakeup = 1;
// A wake-up from a broadcast: nothing to give back.
constexpr WakeTag broadcast_wakeup = 2;

// Tests and clears in one step under the caller's lock: of two waiters arriving after one stored
// signal, the first gets true, the second false.
bool consume_stored(NotifyState& state, const std::unique_lock<std::mutex>&) {
    return std::exchange(state.stored, false);
}

void notify_one(NotifyState& state) {
    std::unique_lock lock(state.mutex);
    if (no_waiters(state, lock)) {
        state.stored = true;
        return;
    }
    auto woken = take_oldest(state, lock, single_wakeup);
    // woken is destroyed before lock, so without this its destructor would run with the mutex
    // still held.
    lock.unlock();
}

}  // namespace
}  // namespace detail

Notify::Notify() : state_(std::make_shared<detail::NotifyState>()) {}

Notify::~Notify() {
    std::unique_lock lock(state_->mutex);
    auto waiting = detail::take_all(*state_, lock, detail::ready);
    lock.unlock();
    waiting.abort_all();
}

boost::asio::awaitable<void> Notify::notified() {
    // The body first runs when awaited, so the Notify must still exist then; afterwards this copy
    // keeps the state alive.
    auto state = state_;
    auto consumed = [raw = state.get()](const auto& held) {
        return detail::consume_stored(*raw, held);
    };
    auto outcome = co_await detail::park_unless(state, consumed);
    if (outcome.error) {
        detail::throw_aborted();
    }
    if (outcome.tag == detail::broadcast_wakeup) {
        co_return;
    }
    // Cancellation can arrive between being picked and resuming. If A and B wait and notify_one()
    // picked A, a cancelled A passes the signal to B, or stores it when nobody waits.
    auto cancellation = co_await boost::asio::this_coro::cancellation_state;
    if (cancellation.cancelled() != boost::asio::cancellation_type::none) {
        detail::notify_one(*state);
        detail::throw_aborted();
    }
}

void Notify::notify_one() {
    detail::notify_one(*state_);
}

void Notify::notify_waiters() {
    std::unique_lock lock(state_->mutex);
    auto woken = detail::take_all(*state_, lock, detail::broadcast_wakeup);
    lock.unlock();
}

void Notify::notify_all_and_store() {
    std::unique_lock lock(state_->mutex);
    state_->stored = true;
    auto woken = detail::take_all(*state_, lock, detail::broadcast_wakeup);
    lock.unlock();
}

bool Notify::has_stored_wakeup() const {
    std::lock_guard lock(state_->mutex);
    return state_->stored;
}

std::size_t Notify::waiting() const {
    std::unique_lock lock(state_->mutex);
    return detail::waiter_count(*state_, lock);
}

}  // namespace vorlane::async
