#pragma once

#include "async/detail/park.hpp"
#include "base/result.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace vorlane::async {

// Why a one-shot receiver got no value.
enum class RecvError {
    sender_dropped,  // the sender was released without sending (or the value was already taken)
};

namespace detail {
template <typename T>
struct OneshotState : ParkState {
    std::optional<T> value;
    bool sender_done = false;    // sent or released: nothing more will come
    bool receiver_gone = false;  // a send now reaches nobody
};
}  // namespace detail

// The sending end of a one-shot channel: at most one value. Releasing it without sending counts
// as a message of its own, which the receiver sees as RecvError::sender_dropped.
template <typename T>
class OneshotSender {
  public:
    explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state)
        : state_(std::move(state)) {}
    ~OneshotSender() { finish(std::nullopt); }
    OneshotSender(OneshotSender&&) noexcept = default;
    OneshotSender& operator=(OneshotSender&& other) noexcept {
        if (this != &other) {
            finish(std::nullopt);
            state_ = std::move(other.state_);
        }
        return *this;
    }
    OneshotSender(const OneshotSender&) = delete;
    OneshotSender& operator=(const OneshotSender&) = delete;

    // Hands the value over and spends the sender. True when the receiver still existed to take
    // it; false when it was already gone (or the sender was spent), the value being dropped.
    bool send(T value) { return finish(std::move(value)); }

    // True when the receiver is gone, so a send would reach nobody.
    bool receiver_gone() const {
        if (!state_) {
            return true;
        }
        std::lock_guard lock(state_->mutex);
        return state_->receiver_gone;
    }

  private:
    bool finish(std::optional<T> value) {
        auto state = std::move(state_);
        if (!state) {
            return false;
        }
        std::unique_lock lock(state->mutex);
        state->sender_done = true;
        bool delivered = !state->receiver_gone;
        if (delivered && value) {
            state->value = std::move(value);
        }
        auto woken = detail::take_all(*state, lock, detail::ready);
        lock.unlock();
        return delivered && value.has_value();
    }

    std::shared_ptr<detail::OneshotState<T>> state_;
};

// The receiving end of a one-shot channel.
template <typename T>
class OneshotReceiver {
  public:
    explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state)
        : state_(std::move(state)) {}
    ~OneshotReceiver() { release(); }
    OneshotReceiver(OneshotReceiver&&) noexcept = default;
    OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    OneshotReceiver(const OneshotReceiver&) = delete;
    OneshotReceiver& operator=(const OneshotReceiver&) = delete;

    // The value once sent, or RecvError::sender_dropped once the sender is released without one
    // (also when the value was already taken). Throws boost::system::system_error
    // (operation_aborted) only when the waiting coroutine is cancelled; a value that arrives later
    // can still be received by a new call.
    boost::asio::awaitable<vorlane::Result<T, RecvError>> receive() {
        auto state = state_;
        auto arrived = [raw = state.get()](const std::unique_lock<std::mutex>&) {
            return raw->value.has_value() || raw->sender_done;
        };
        auto outcome = co_await detail::park_unless(state, arrived);
        if (outcome.error) {
            detail::throw_aborted();
        }
        std::optional<T> taken;
        {
            std::lock_guard lock(state->mutex);
            taken.swap(state->value);
        }
        if (!taken) {
            co_return vorlane::fail(RecvError::sender_dropped);
        }
        co_return std::move(*taken);
    }

  private:
    void release() {
        auto state = std::move(state_);
        if (!state) {
            return;
        }
        std::optional<T> unread;
        std::unique_lock lock(state->mutex);
        state->receiver_gone = true;
        unread.swap(state->value);
        lock.unlock();
    }

    std::shared_ptr<detail::OneshotState<T>> state_;
};

template <typename T>
struct OneshotChannel {
    OneshotSender<T> sender;
    OneshotReceiver<T> receiver;
};

// A new one-shot channel's two ends.
template <typename T>
OneshotChannel<T> oneshot() {
    auto state = std::make_shared<detail::OneshotState<T>>();
    return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace vorlane::async
