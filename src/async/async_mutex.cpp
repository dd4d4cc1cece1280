#include "async/async_mutex.hpp"

#include "async/detail/park.hpp"

namespace vorlane::async {

namespace detail {

struct MutexState : ParkState {
    // True from a lock until the last release; stays true while the mutex passes straight from
    // one holder to the next waiter, so try_lock never overtakes the queue.
    bool locked = false;
};

namespace {

// Takes the mutex if it is free. Needs the state's lock.
bool take_if_free(MutexState& state, const std::unique_lock<std::mutex>&) {
    if (state.locked) {
        return false;
    }
    state.locked = true;
    return true;
}

// Gives the mutex to the oldest waiter, or frees it when nobody waits.
void release(MutexState& state) {
    std::unique_lock lock(state.mutex);
    if (no_waiters(state, lock)) {
        state.locked = false;
        return;
    }
    auto next = take_oldest(state, lock, ready);
    lock.unlock();
    // `next` wakes its waiter as it goes out of scope, holding the mutex on its behalf.
}

}  // namespace
}  // namespace detail

LockGuard::~LockGuard() {
    unlock();
}

LockGuard& LockGuard::operator=(LockGuard&& other) noexcept {
    if (this != &other) {
        unlock();
        state_ = std::move(other.state_);
    }
    return *this;
}

void LockGuard::unlock() {
    if (auto state = std::move(state_)) {
        detail::release(*state);
    }
}

AsyncMutex::AsyncMutex() : state_(std::make_shared<detail::MutexState>()) {}

AsyncMutex::~AsyncMutex() {
    std::unique_lock lock(state_->mutex);
    auto waiting = detail::take_all(*state_, lock, detail::ready);
    lock.unlock();
    waiting.abort_all();
}

boost::asio::awaitable<LockGuard> AsyncMutex::lock() {
    auto state = state_;
    {
        std::unique_lock lock(state->mutex);
        if (detail::take_if_free(*state, lock)) {
            lock.unlock();
            co_return LockGuard(std::move(state));
        }
    }
    auto taken = [raw = state.get()](const auto& held) { return detail::take_if_free(*raw, held); };
    auto outcome = co_await detail::park_unless(state, taken);
    if (outcome.error) {
        detail::throw_aborted();
    }
    co_return LockGuard(std::move(state));
}

std::optional<LockGuard> AsyncMutex::try_lock() {
    std::unique_lock lock(state_->mutex);
    if (!detail::take_if_free(*state_, lock)) {
        return std::nullopt;
    }
    lock.unlock();
    return LockGuard(state_);
}

bool AsyncMutex::is_locked() const {
    std::lock_guard lock(state_->mutex);
    return state_->locked;
}

std::size_t AsyncMutex::waiting() const {
    std::unique_lock lock(state_->mutex);
    return detail::waiter_count(*state_, lock);
}

}  // namespace vorlane::async
