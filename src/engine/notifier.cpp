/*
 * Lets coroutines wait for a notification, using a generation counter and a list of one-message
 * channels, both guarded by mutex_. A waiter registers its channel only while the generation still
 * equals its ticket, and notify_all raises the generation and takes the whole list under the same
 * lock. A notification is therefore either noticed at registration or finds the channel in the
 * list.
 */
#include "engine/notifier.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace vorlane::engine {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

// One waiting coroutine: a thread-safe channel with room for the one wake-up it needs.
struct NotifierWaiter {
    explicit NotifierWaiter(const asio::any_io_executor& executor) : channel(executor, 1) {}
    asio::experimental::concurrent_channel<void(boost::system::error_code)> channel;
};

Notifier::Ticket Notifier::ticket() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

void Notifier::notify_all() {
    std::vector<std::shared_ptr<NotifierWaiter>> waiters;
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        waiters.swap(waiters_);
    }
    // Sent after the lock is released. The shared pointers keep each channel alive even if its
    // waiter has just timed out, and the channel's one free place holds a wake-up sent before the
    // receive begins.
    for (auto& waiter : waiters)
        waiter->channel.try_send(boost::system::error_code{});
}

asio::awaitable<bool> Notifier::wait(Ticket ticket, Deadline deadline) {
    auto executor = co_await asio::this_coro::executor;
    auto waiter = std::make_shared<NotifierWaiter>(executor);
    {
        std::lock_guard lock(mutex_);
        // With a ticket of 4, one notification makes the generation 5, and the wait ends here
        // without suspending.
        if (generation_ != ticket)
            co_return true;
        waiters_.push_back(waiter);
    }
    boost::system::error_code ignored;
    auto receive =
        waiter->channel.async_receive(asio::redirect_error(asio::use_awaitable, ignored));
    if (deadline) {
        asio::steady_timer timer(executor, *deadline);
        boost::system::error_code timer_error;
        co_await (std::move(receive) ||
                  timer.async_wait(asio::redirect_error(asio::use_awaitable, timer_error)));
    } else {
        co_await std::move(receive);
    }
    // Also reached when an enclosing wait cancelled this one; the generation tells the truth.
    bool woken;
    {
        std::lock_guard lock(mutex_);
        // Finds nothing after a notification, which has already emptied the list; after a timeout
        // it removes the entry that would otherwise stay until the next notify_all.
        std::erase(waiters_, waiter);
        woken = generation_ != ticket;
    }
    co_return woken;
}

}  // namespace vorlane::engine
