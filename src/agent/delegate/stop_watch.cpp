#include "agent/delegate/stop_watch.hpp"

namespace vorlane::agent::delegate {

StopWatch::StopWatch(const boost::asio::any_io_executor& executor,
                     std::function<boost::asio::awaitable<void>()> wait_for_stop) {
    auto body = [](std::function<boost::asio::awaitable<void>()> wait,
                   std::shared_ptr<State> state) -> boost::asio::awaitable<void> {
        auto waiting = wait();
        co_await std::move(waiting);
        state->stopped = true;
        state->wake.notify_all_and_store();
    };
    waiter_ = async::spawn_abortable(executor, body(std::move(wait_for_stop), state_));
}

StopWatch::~StopWatch() {
    waiter_.abort();
}

}  // namespace vorlane::agent::delegate
