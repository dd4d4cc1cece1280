#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <memory>

namespace vorlane::async {

namespace detail {
struct FlagState;
}

// A sticky, resettable event between tasks. set() wakes every waiter and leaves the event set, so
// every later wait() completes at once, until reset(). A waiter that set() woke completes even
// when reset() follows before it resumes: no wake-up is lost to a reset. Any thread may set, reset
// or wait.
class Event {
  public:
    Event();
    // Coroutines still waiting are woken with operation_aborted.
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Sets the event and wakes every waiter.
    void set();
    // Clears the event: waits that start after this park until the next set().
    void reset();
    bool is_set() const;

    // Completes once the event is set, at once when it is. Throws
    // boost::system::system_error(operation_aborted) when the waiting coroutine is cancelled or
    // the event is destroyed first. The wait holds the event's state, not the event: it may be
    // started after the call's statement has ended.
    boost::asio::awaitable<void> wait() const;

    // How many coroutines wait (a snapshot, for tests).
    std::size_t waiting() const;

  private:
    std::shared_ptr<detail::FlagState> state_;
};

}  // namespace vorlane::async
