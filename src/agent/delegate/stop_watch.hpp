#pragma once

#include "agent/runtime/turn_handle.hpp"
#include "async/notify.hpp"
#include "async/runtime.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <memory>

namespace vorlane::agent::delegate {

// How a delegated turn keeps the fact that it was stopped. The turn's handle wakes the waits of
// the moment and leaves one permit, and has no flag; a wait that takes the permit and then loses
// a race would lose the stop. So one task waits on the handle, never raced, and records the stop
// here, where the turn can ask for it at any time and race `next_stop` freely.
class StopWatch {
  public:
    // Starts the one wait on `executor`. `handle` must outlive the watch.
    StopWatch(const boost::asio::any_io_executor& executor, runtime::TurnHandle& handle);
    // Ends the wait; a stop that has not come leaves its permit where it was.
    ~StopWatch();
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

    // True once the stop came; final.
    bool stopped() const { return state_->stopped; }
    // Ends at the stop, or at once when it came already (check `stopped` after it).
    boost::asio::awaitable<void> next_stop() { return state_->wake.notified(); }

  private:
    struct State {
        std::atomic<bool> stopped{false};
        async::Notify wake;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    async::TaskHandle waiter_;
};

}  // namespace vorlane::agent::delegate
