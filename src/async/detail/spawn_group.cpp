/*
 * Counts the children as they end and signals the waiting parent when the last one does. The first
 * end may cancel the siblings; a cancelled parent has every child cancelled, then goes back to
 * waiting. Child records and counters have no lock, so they rely on the strand.
 */
#include "async/detail/spawn_group.hpp"

#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

namespace vorlane::async::detail {

namespace asio = boost::asio;

SpawnGroup::SpawnGroup(const asio::any_io_executor& executor, std::size_t size, Rule rule)
    : strand_(asio::make_strand(executor)), rule_(rule), children_(size) {
    if (size == 0) {
        // With no children count_end() never runs, so wait_all() would otherwise wait forever.
        all_ended_.sender.send(true);
    }
}

void SpawnGroup::cancel(std::size_t index) {
    Child& child = children_[index];
    if (child.started) {
        child.signal.emit(asio::cancellation_type::terminal);
    } else {
        child.cancel_on_start = true;
    }
}

void SpawnGroup::cancel_all() {
    for (std::size_t index = 0; index < children_.size(); ++index) {
        cancel(index);
    }
}

void SpawnGroup::count_end(std::size_t index) {
    // Counted before cancelling: a cancelled child may end, and be counted, inside cancel().
    const std::size_t ended = ++ended_;
    if (ended == 1) {
        first_ended_ = index;
        if (rule_ == Rule::first_cancels_others) {
            for (std::size_t other = 0; other < children_.size(); ++other) {
                if (other != index) {
                    cancel(other);
                }
            }
        }
    }
    // Tests the local copy, so the signal is sent once: if two siblings end inside cancel(), the
    // innermost call sees 3 while this one still holds 1.
    if (ended == children_.size()) {
        all_ended_.sender.send(true);
    }
}

asio::awaitable<void> SpawnGroup::wait_all(std::shared_ptr<SpawnGroup> group) {
    bool cancelled = false;
    try {
        (void)co_await group->all_ended_.receiver.receive();
    } catch (const boost::system::system_error&) {
        cancelled = true;
    }
    if (!cancelled) {
        co_return;
    }
    // Posted because the parent may be running outside the strand.
    asio::post(group->strand_, [group] { group->cancel_all(); });
    const bool throws = co_await asio::this_coro::throw_if_cancelled();
    // This coroutine is already cancelled, so with throwing left on the next await would throw
    // instead of waiting for the children.
    co_await asio::this_coro::throw_if_cancelled(false);
    for (bool ended = false; !ended;) {
        try {
            (void)co_await group->all_ended_.receiver.receive();
            ended = true;
        } catch (const boost::system::system_error&) {
            // Cancelled again while the children end: keep waiting.
        }
    }
    co_await asio::this_coro::throw_if_cancelled(throws);
    throw_aborted();
}

}  // namespace vorlane::async::detail
