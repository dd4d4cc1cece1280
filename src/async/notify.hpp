#pragma once

#include <boost/asio/awaitable.hpp>

#include <memory>

namespace vorlane::async {

namespace detail {
struct NotifyState;
}

// A wake-up call between tasks that can keep one signal for later. notify_one() wakes the oldest
// waiter, or, when nobody waits, stores one wake-up that the next notified() consumes at once;
// several stored signals count as one. notify_waiters() wakes everyone waiting now and stores
// nothing. notify_all_and_store() does both: wakes everyone waiting now and stores one wake-up
// for a waiter that comes later. Any thread may notify.
class Notify {
  public:
    Notify();
    // Coroutines still waiting are woken with operation_aborted.
    ~Notify();
    Notify(const Notify&) = delete;
    Notify& operator=(const Notify&) = delete;

    // Completes when this waiter is notified, or at once when a wake-up is stored (consuming it).
    // Throws boost::system::system_error(operation_aborted) only when the waiting coroutine is
    // cancelled; a notify_one() wake-up that reached it in that same moment is stored again, so
    // the signal is not lost.
    boost::asio::awaitable<void> notified();

    void notify_one();
    void notify_waiters();
    void notify_all_and_store();

    // True while a wake-up is stored (a snapshot, for tests).
    bool has_stored_wakeup() const;

    // How many coroutines are waiting (a snapshot, for tests).
    std::size_t waiting() const;

  private:
    std::shared_ptr<detail::NotifyState> state_;
};

}  // namespace vorlane::async
