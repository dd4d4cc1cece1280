#pragma once

// Asking a task to stop: a StopSource requests it, any number of StopTokens see it. The request is
// a sticky flag: once made it stays made, and checking or awaiting it uses nothing up.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <memory>

namespace vorlane::async {

namespace detail {
struct FlagState;
}

// The side that is told to stop. Copies see the same request.
class StopToken {
  public:
    bool stop_requested() const;

    // Completes once stop is requested, at once when it already is; any number of tasks may
    // await it, at once or one after another. Throws boost::system::system_error
    // (operation_aborted) only when the waiting coroutine is cancelled. The wait holds the
    // request's state, not this token; when every source is gone without a request it never
    // completes.
    boost::asio::awaitable<void> stopped() const;

    // How many coroutines await the request (a snapshot, for tests).
    std::size_t waiting() const;

  private:
    friend class StopSource;
    explicit StopToken(std::shared_ptr<detail::FlagState> state);

    std::shared_ptr<detail::FlagState> state_;
};

// The side that asks to stop. Copies make and see the same request.
class StopSource {
  public:
    StopSource();

    // Requests stop and wakes every task awaiting it. True for the call that made the request,
    // false when it was made before. Any thread; never waits.
    bool request_stop();
    bool stop_requested() const;

    // A token seeing this source's request.
    StopToken token() const;

  private:
    std::shared_ptr<detail::FlagState> state_;
};

}  // namespace vorlane::async
