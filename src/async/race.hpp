#pragma once

// Racing awaitables: first_of and with_timeout. This header pulls in co_spawn and timers, which
// are slow to compile; include it only where a race is needed.

#include "async/detail/spawn_guard.hpp"
#include "async/oneshot.hpp"
#include "base/result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <type_traits>
#include <utility>
#include <variant>

namespace vorlane::async {

// What an awaitable<T> yields inside a variant: void becomes std::monostate.
template <typename T>
using Outcome = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// The result of with_timeout when the time ran out first.
struct TimedOut {
    friend bool operator==(TimedOut, TimedOut) = default;
};

namespace detail {

// The shared state of one race between two spawned coroutines. Every field is read and written
// only on `strand` (the racers' strand), except through `finished_both`, whose receiver the
// waiting parent holds.
template <typename A, typename B>
struct Race {
    explicit Race(boost::asio::strand<boost::asio::any_io_executor> s) : strand(std::move(s)) {}

    // Cancels racer `index` now if it has started, else as soon as it starts. (A spawned
    // coroutine that is cancelled before it starts brings down the process with Boost 1.81.)
    void cancel(std::size_t index) {
        if (started[index]) {
            signals[index].emit(boost::asio::cancellation_type::terminal);
        } else {
            cancel_on_start[index] = true;
        }
    }

    // Records racer `index` ending; the first to end wins and cancels the other.
    void finish(std::size_t index, std::exception_ptr error) {
        errors[index] = std::move(error);
        if (++finished == 1) {
            winner = index;
            cancel(1 - index);
        } else {
            finished_both.send(true);
        }
    }

    boost::asio::strand<boost::asio::any_io_executor> strand;
    std::array<boost::asio::cancellation_signal, 2> signals;
    std::array<bool, 2> started{};
    std::array<bool, 2> cancel_on_start{};
    std::array<std::exception_ptr, 2> errors{};
    std::optional<Outcome<A>> value_a;
    std::optional<Outcome<B>> value_b;
    std::size_t finished = 0;
    std::size_t winner = 0;
    OneshotChannel<bool> done = oneshot<bool>();
    OneshotSender<bool>& finished_both = done.sender;
};

// The body of racer `index`: marks it started and runs `op` unless it was cancelled already.
template <typename T, typename A, typename B>
boost::asio::awaitable<std::optional<Outcome<T>>> racer(std::shared_ptr<Race<A, B>> race,
                                                        std::size_t index,
                                                        boost::asio::awaitable<T> op) {
    // Off for the spawn wrapper's own awaits; spawn_guarded turns it on for `op` alone.
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    race->started[index] = true;
    if (race->cancel_on_start[index]) {
        throw boost::system::system_error(boost::asio::error::operation_aborted);
    }
    co_return co_await spawn_guarded(std::move(op));
}

template <typename T, typename A, typename B>
void start_racer(const std::shared_ptr<Race<A, B>>& race, std::size_t index,
                 boost::asio::awaitable<T> op) {
    namespace asio = boost::asio;
    asio::co_spawn(
        race->strand, racer<T>(race, index, std::move(op)),
        asio::bind_cancellation_slot(
            race->signals[index].slot(),
            asio::bind_executor(race->strand, [race, index](std::exception_ptr error,
                                                            std::optional<Outcome<T>> value) {
                if constexpr (std::is_same_v<T, A>) {
                    if (index == 0) {
                        race->value_a = std::move(value);
                    }
                }
                if constexpr (std::is_same_v<T, B>) {
                    if (index == 1) {
                        race->value_b = std::move(value);
                    }
                }
                race->finish(index, std::move(error));
            })));
}

// Races `a` (racer 0) against `b` (racer 1) on a strand of their own, starting them in the
// order given (`b_first` swaps it). The first to end wins; the other is cancelled, and both are
// awaited before this returns, so neither outlives what its caller lent it. Rethrows the
// winner's exception; when this coroutine is cancelled, cancels both and throws
// operation_aborted once both have ended.
template <typename A, typename B>
boost::asio::awaitable<std::variant<Outcome<A>, Outcome<B>>> race(boost::asio::awaitable<A> a,
                                                                  boost::asio::awaitable<B> b,
                                                                  bool b_first) {
    namespace asio = boost::asio;
    auto state =
        std::make_shared<Race<A, B>>(asio::make_strand(co_await asio::this_coro::executor));
    if (b_first) {
        start_racer<B>(state, 1, std::move(b));
        start_racer<A>(state, 0, std::move(a));
    } else {
        start_racer<A>(state, 0, std::move(a));
        start_racer<B>(state, 1, std::move(b));
    }

    bool cancelled = false;
    try {
        (void)co_await state->done.receiver.receive();
    } catch (const boost::system::system_error&) {
        cancelled = true;
    }
    if (cancelled) {
        asio::post(state->strand, [state] {
            state->cancel(0);
            state->cancel(1);
        });
        bool throws = co_await asio::this_coro::throw_if_cancelled();
        co_await asio::this_coro::throw_if_cancelled(false);
        for (bool ended = false; !ended;) {
            try {
                (void)co_await state->done.receiver.receive();
                ended = true;
            } catch (const boost::system::system_error&) {
                // Cancelled again while waiting for the racers: keep waiting.
            }
        }
        co_await asio::this_coro::throw_if_cancelled(throws);
        throw boost::system::system_error(asio::error::operation_aborted);
    }

    auto winner = state->winner;
    if (state->errors[winner]) {
        std::rethrow_exception(state->errors[winner]);
    }
    if (winner == 0) {
        co_return std::variant<Outcome<A>, Outcome<B>>(std::in_place_index<0>,
                                                       std::move(*state->value_a));
    }
    co_return std::variant<Outcome<A>, Outcome<B>>(std::in_place_index<1>,
                                                   std::move(*state->value_b));
}

// A fair coin for the start order of first_of.
inline bool coin_flip() {
    std::random_device source;
    return (source() & 1U) != 0;
}

}  // namespace detail

// Waits for the first of two awaitables to finish and cancels the other (whose end is awaited
// before this returns; a value it produced meanwhile is dropped, which for an RAII result such as
// a LockGuard releases it). The variant's index says which one won (0 for `a`) and holds its
// value. The two are started in a freshly drawn random order, so when both can finish at once
// either may win. Rethrows the winner's exception; throws operation_aborted when this coroutine
// itself is cancelled (after both have ended).
template <typename A, typename B>
boost::asio::awaitable<std::variant<Outcome<A>, Outcome<B>>> first_of(boost::asio::awaitable<A> a,
                                                                      boost::asio::awaitable<B> b) {
    return detail::race(std::move(a), std::move(b), detail::coin_flip());
}

// The value of `op`, or TimedOut when `limit` passes first; `op` is then cancelled and its end
// awaited before this returns (an operation that ignores cancellation delays the time-out).
// Rethrows the exception of `op` when it fails first; throws operation_aborted when this
// coroutine itself is cancelled.
template <typename T>
boost::asio::awaitable<vorlane::Result<T, TimedOut>> with_timeout(
    boost::asio::awaitable<T> op, std::chrono::steady_clock::duration limit) {
    namespace asio = boost::asio;
    auto expire = [](asio::any_io_executor executor,
                     std::chrono::steady_clock::duration limit) -> asio::awaitable<void> {
        asio::steady_timer timer(executor, limit);
        co_await timer.async_wait(asio::use_awaitable);
    };
    auto outcome = co_await detail::race(std::move(op),
                                         expire(co_await asio::this_coro::executor, limit), false);
    if (outcome.index() == 1) {
        co_return vorlane::fail(TimedOut{});
    }
    if constexpr (std::is_void_v<T>) {
        co_return vorlane::Result<void, TimedOut>();
    } else {
        co_return std::move(std::get<0>(outcome));
    }
}

}  // namespace vorlane::async
