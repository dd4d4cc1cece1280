#pragma once

// Running several coroutines at once and waiting for all of them. The children may borrow from
// the caller: when the caller is cancelled, every child is cancelled and awaited before the
// caller's wait ends, so none outlives what it borrowed.

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "async/detail/spawn_guard.hpp"
#include "async/oneshot.hpp"

namespace vorlane::agent::runtime::detail {

template <typename T>
struct JoinState {
    JoinState(boost::asio::strand<boost::asio::any_io_executor> s, std::size_t n)
        : strand(std::move(s)), signals(n), started(n), cancel_on_start(n), values(n), errors(n) {}

    // Cancels child `i` now if it has started, else as soon as it starts (a coroutine cancelled
    // before it starts brings down the process with this Boost).
    void cancel(std::size_t i) {
        if (started[i])
            signals[i].emit(boost::asio::cancellation_type::terminal);
        else
            cancel_on_start[i] = true;
    }

    boost::asio::strand<boost::asio::any_io_executor> strand;
    std::vector<boost::asio::cancellation_signal> signals;
    std::vector<bool> started, cancel_on_start;  // read and written on `strand` only
    std::vector<std::optional<T>> values;
    std::vector<std::exception_ptr> errors;
    std::size_t finished = 0;
    async::OneshotChannel<bool> all_done = async::oneshot<bool>();
};

template <typename T>
boost::asio::awaitable<std::optional<T>> join_child(std::shared_ptr<JoinState<T>> state,
                                                    std::size_t i, boost::asio::awaitable<T> op) {
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    state->started[i] = true;
    if (state->cancel_on_start[i])
        throw boost::system::system_error(boost::asio::error::operation_aborted);
    co_return co_await async::detail::spawn_guarded(std::move(op));
}

// The values of `ops` in their order, once all have ended. Rethrows the first child's exception
// by position; throws operation_aborted when the caller is cancelled (after all have ended).
template <typename T>
boost::asio::awaitable<std::vector<T>> join_all(std::vector<boost::asio::awaitable<T>> ops) {
    namespace asio = boost::asio;
    std::vector<T> out;
    if (ops.empty())
        co_return out;
    auto state = std::make_shared<JoinState<T>>(
        asio::make_strand(co_await asio::this_coro::executor), ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        asio::co_spawn(state->strand, join_child<T>(state, i, std::move(ops[i])),
                       asio::bind_cancellation_slot(
                           state->signals[i].slot(),
                           asio::bind_executor(state->strand, [state, i](std::exception_ptr error,
                                                                         std::optional<T> value) {
                               state->errors[i] = std::move(error);
                               if (value)
                                   state->values[i] = std::move(*value);
                               if (++state->finished == state->values.size())
                                   state->all_done.sender.send(true);
                           })));
    }
    bool cancelled = false;
    try {
        (void)co_await state->all_done.receiver.receive();
    } catch (const boost::system::system_error&) {
        cancelled = true;
    }
    if (cancelled) {
        asio::post(state->strand, [state] {
            for (std::size_t i = 0; i < state->values.size(); ++i)
                state->cancel(i);
        });
        const bool throws = co_await asio::this_coro::throw_if_cancelled();
        co_await asio::this_coro::throw_if_cancelled(false);
        for (bool ended = false; !ended;) {
            try {
                (void)co_await state->all_done.receiver.receive();
                ended = true;
            } catch (const boost::system::system_error&) {
            }
        }
        co_await asio::this_coro::throw_if_cancelled(throws);
        throw boost::system::system_error(asio::error::operation_aborted);
    }
    for (auto& error : state->errors)
        if (error)
            std::rethrow_exception(error);
    out.reserve(state->values.size());
    for (auto& value : state->values)
        out.push_back(std::move(*value));
    co_return out;
}

}  // namespace vorlane::agent::runtime::detail
