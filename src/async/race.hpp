#pragma once

// Racing awaitables: first_of and with_timeout. This header pulls in co_spawn and the parallel
// group, which are slow to compile; include it only where a race is needed.

#include "async/detail/spawn_guard.hpp"
#include "core/result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <exception>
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

// Races `a` against `b`, started in that order on one strand, so the cancellation that the
// parallel group sends to the loser never runs alongside it on another thread. The winner is the
// first to finish; the loser is cancelled and waited for. An exception from the winner (such as
// operation_aborted when this coroutine itself is cancelled) is rethrown; the loser's is dropped.
template <typename A, typename B>
boost::asio::awaitable<std::variant<Outcome<A>, Outcome<B>>> race_in_order(
    boost::asio::awaitable<A> a, boost::asio::awaitable<B> b) {
    namespace asio = boost::asio;
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    auto [order, error_a, value_a, error_b, value_b] =
        co_await asio::experimental::make_parallel_group(
            asio::co_spawn(strand, spawn_guarded(std::move(a)), asio::deferred),
            asio::co_spawn(strand, spawn_guarded(std::move(b)), asio::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    if (order[0] == 0) {
        if (error_a) {
            std::rethrow_exception(error_a);
        }
        co_return std::variant<Outcome<A>, Outcome<B>>(std::in_place_index<0>, std::move(*value_a));
    }
    if (error_b) {
        std::rethrow_exception(error_b);
    }
    co_return std::variant<Outcome<A>, Outcome<B>>(std::in_place_index<1>, std::move(*value_b));
}

// A fair coin for the start order of first_of.
inline bool coin_flip() {
    std::random_device source;
    return (source() & 1U) != 0;
}

}  // namespace detail

// Waits for the first of two awaitables to finish and cancels the other (its cancellation is
// awaited before this returns; a value it produced meanwhile is dropped, which for an RAII result
// such as a LockGuard releases it). The variant's index says which one won (0 for `a`) and holds
// its value. The two are started in a freshly drawn random order, so when both can finish at
// once either may win. Rethrows the winner's exception; throws operation_aborted when this
// coroutine itself is cancelled.
template <typename A, typename B>
boost::asio::awaitable<std::variant<Outcome<A>, Outcome<B>>> first_of(boost::asio::awaitable<A> a,
                                                                      boost::asio::awaitable<B> b) {
    if (!detail::coin_flip()) {
        co_return co_await detail::race_in_order(std::move(a), std::move(b));
    }
    auto swapped = co_await detail::race_in_order(std::move(b), std::move(a));
    if (swapped.index() == 0) {
        co_return std::variant<Outcome<A>, Outcome<B>>(std::in_place_index<1>,
                                                       std::move(std::get<0>(swapped)));
    }
    co_return std::variant<Outcome<A>, Outcome<B>>(std::in_place_index<0>,
                                                   std::move(std::get<1>(swapped)));
}

// The value of `op`, or TimedOut when `limit` passes first; `op` is then cancelled and its end
// awaited before this returns (an operation that ignores cancellation delays the time-out).
// Rethrows the exception of `op` when it fails first; throws operation_aborted when this
// coroutine itself is cancelled.
template <typename T>
boost::asio::awaitable<vorlane::Result<T, TimedOut>> with_timeout(
    boost::asio::awaitable<T> op, std::chrono::steady_clock::duration limit) {
    namespace asio = boost::asio;
    auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor, limit);
    auto expire = [](std::shared_ptr<asio::steady_timer> t) -> asio::awaitable<void> {
        co_await t->async_wait(asio::use_awaitable);
    };
    auto outcome = co_await detail::race_in_order(std::move(op), expire(timer));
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
