#pragma once

#include "agent/delegate/delegated_turn.hpp"
#include "async/notify.hpp"
#include "async/runtime.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <functional>
#include <memory>

namespace vorlane::agent::delegate {

// Turns a stop signal that wakes waiters and keeps one permit (and no flag) into the StopSignal
// of a delegated turn: one task waits for the stop and records it, so a permit taken by a wait
// that lost a race is never lost, and the turn can ask at any time whether it was stopped.
class StopWatch {
  public:
    // Starts the one wait on `executor`; `wait_for_stop` ends at the stop (or at once on a
    // stored permit).
    StopWatch(const boost::asio::any_io_executor& executor,
              std::function<boost::asio::awaitable<void>()> wait_for_stop);
    // Ends the wait; a stop that has not come leaves its permit where it was.
    ~StopWatch();
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

    // The signal the turn watches; valid while this watch lives.
    StopSignal signal() const { return {state_->stopped, state_->wake}; }

  private:
    struct State {
        std::atomic<bool> stopped{false};
        async::Notify wake;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    async::TaskHandle waiter_;
};

}  // namespace vorlane::agent::delegate
