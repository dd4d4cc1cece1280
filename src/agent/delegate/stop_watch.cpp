/*
 * Runs one coroutine that sets the shared flag before waking waiters, so whoever wakes sees the
 * stop; it holds the state by its own pointer until aborted.
 */
#include "agent/delegate/stop_watch.hpp"

namespace vorlane::agent::delegate {

StopWatch::StopWatch(const boost::asio::any_io_executor& executor, runtime::TurnHandle& handle) {
    auto record = [](boost::asio::awaitable<void> stop,
                     std::shared_ptr<State> state) -> boost::asio::awaitable<void> {
        co_await std::move(stop);
        state->stopped = true;
        state->wake.notify_all_and_store();
    };
    waiter_ = async::spawn_abortable(executor, record(handle.stopped(), state_));
}

StopWatch::~StopWatch() {
    waiter_.abort();
}

}  // namespace vorlane::agent::delegate
