/*
 * Builds a flag on the parking queue. Raising sets the value and empties the queue under one lock,
 * and a waiter tests the value under that same lock before it parks, so no raise can slip in
 * between.
 */
#include "async/detail/flag.hpp"

namespace vorlane::async::detail {

bool raise(FlagState& state) {
    std::unique_lock lock(state.mutex);
    const bool was_lowered = !std::exchange(state.raised, true);
    auto woken = take_all(state, lock, ready);
    // `woken` wakes its waiters when destroyed, which comes before `lock` goes, so the unlock has
    // to be explicit.
    lock.unlock();
    return was_lowered;
}

void lower(FlagState& state) {
    std::lock_guard lock(state.mutex);
    state.raised = false;
}

bool is_raised(FlagState& state) {
    std::lock_guard lock(state.mutex);
    return state.raised;
}

std::size_t waiting_for(FlagState& state) {
    std::unique_lock lock(state.mutex);
    return waiter_count(state, lock);
}

void abort_waiters(FlagState& state) {
    std::unique_lock lock(state.mutex);
    auto waiting = take_all(state, lock, ready);
    lock.unlock();
    waiting.abort_all();
}

boost::asio::awaitable<void> wait_raised(std::shared_ptr<FlagState> state) {
    auto raised = [raw = state.get()](const std::unique_lock<std::mutex>&) { return raw->raised; };
    auto outcome = co_await park_unless(state, raised);
    if (outcome.error) {
        throw_aborted();
    }
}

}  // namespace vorlane::async::detail
