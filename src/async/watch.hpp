#pragma once

#include "async/detail/watch_core.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace vorlane::async {

// A value with the version it was published under (the initial value has version 0).
template <typename T>
struct Versioned {
    T value;
    std::uint64_t version;
};

// How a wait on a watch ended.
enum class WatchEvent {
    changed,  // a newer version than the last one seen exists
    closed,   // the sender is gone and every version has been seen
};

namespace detail {
template <typename T>
struct WatchState : WatchCore {
    explicit WatchState(T initial) : value(std::move(initial)) {}
    T value;  // guarded by the core's mutex
};
}  // namespace detail

template <typename T>
class WatchSender;

// One reader of a watch. It remembers the last version it has seen; values published in between
// are not queued, so a slow reader sees only the newest. Copies start from the same seen version.
template <typename T>
class WatchReceiver {
  public:
    // A copy of the newest value and its version, which now counts as seen.
    Versioned<T> borrow_and_mark() {
        auto now = current();
        seen_ = now.version;
        return now;
    }

    // A copy of the newest value and its version, leaving the seen version alone.
    Versioned<T> current() const {
        std::lock_guard lock(state_->mutex);
        return {state_->value, state_->version};
    }

    // True when a version newer than the last one seen exists.
    bool has_changed() const {
        std::lock_guard lock(state_->mutex);
        return state_->version > seen_;
    }

    // `changed` once a version newer than the last one seen exists (at once when it already does),
    // marking that version seen; `closed` when the sender is gone and nothing unseen remains.
    // Throws boost::system::system_error(operation_aborted) only when the waiter is cancelled.
    boost::asio::awaitable<WatchEvent> changed() {
        auto newest = co_await detail::wait_newer(state_, seen_);
        if (!newest) {
            co_return WatchEvent::closed;
        }
        seen_ = *newest;
        co_return WatchEvent::changed;
    }

    // The first value (the current one included) for which `accept` is true, or nothing when the
    // sender goes away before one is published. Throws only when cancelled, as changed() does.
    template <typename Predicate>
    boost::asio::awaitable<std::optional<T>> wait_until(Predicate accept) {
        for (;;) {
            auto now = borrow_and_mark();
            if (accept(std::as_const(now.value))) {
                co_return std::move(now.value);
            }
            const WatchEvent event = co_await changed();
            if (event == WatchEvent::closed) {
                co_return std::nullopt;
            }
        }
    }

  private:
    friend class WatchSender<T>;
    WatchReceiver(std::shared_ptr<detail::WatchState<T>> state, std::uint64_t seen)
        : state_(std::move(state)), seen_(seen) {}

    std::shared_ptr<detail::WatchState<T>> state_;
    std::uint64_t seen_;  // the newest version this receiver has looked at
};

// The one writer of a watch: a single value broadcast to any number of receivers, each send
// bumping the version and waking every waiting receiver. Destroying the sender closes the watch.
template <typename T>
class WatchSender {
  public:
    explicit WatchSender(T initial)
        : state_(std::make_shared<detail::WatchState<T>>(std::move(initial))) {}
    ~WatchSender() {
        if (state_) {
            detail::close(*state_);
        }
    }
    WatchSender(WatchSender&&) noexcept = default;
    WatchSender& operator=(WatchSender&& other) noexcept {
        if (this != &other) {
            if (state_) {
                detail::close(*state_);
            }
            state_ = std::move(other.state_);
        }
        return *this;
    }
    WatchSender(const WatchSender&) = delete;
    WatchSender& operator=(const WatchSender&) = delete;

    // Replaces the value (even when nobody listens) and wakes every waiting receiver.
    void send(T value) {
        std::unique_lock lock(state_->mutex);
        state_->value = std::move(value);
        auto woken = detail::publish(*state_, lock);
        lock.unlock();
    }

    // A copy of the current value.
    T current() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }

    // A new receiver that counts the current value as seen: it wakes at the next send.
    WatchReceiver<T> subscribe() const {
        std::lock_guard lock(state_->mutex);
        return WatchReceiver<T>(state_, state_->version);
    }

  private:
    std::shared_ptr<detail::WatchState<T>> state_;
};

}  // namespace vorlane::async
