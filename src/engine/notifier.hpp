#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vorlane::engine {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;  // empty: wait without a limit

struct NotifierWaiter;

// Wakes every coroutine that waits on it, from any thread. A waiter takes a ticket while it holds
// the lock that guards its condition, releases that lock, then waits with the ticket: a
// notification given after the ticket was taken ends the wait at once, so none is lost.
class Notifier {
  public:
    using Ticket = std::uint64_t;

    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    Ticket ticket() const;

    // Wakes every waiter, and makes every ticket taken so far stale.
    void notify_all();

    // True once a notification came after `ticket` was taken; false when the deadline passed
    // first.
    boost::asio::awaitable<bool> wait(Ticket ticket, Deadline deadline);

  private:
    mutable std::mutex mutex_;
    Ticket generation_ = 0;  // notifications so far
    std::vector<std::shared_ptr<NotifierWaiter>> waiters_;
};

}  // namespace vorlane::engine
