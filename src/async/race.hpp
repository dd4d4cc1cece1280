#pragma once

// Racing awaitables: first_of and with_timeout. This header pulls in co_spawn and timers, which
// are slow to compile; include it only where a race is needed.

#include "async/detail/spawn_group.hpp"
#include "base/result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/random.h>

#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace vorlane::async {

// The result of with_timeout when the time ran out first.
struct TimedOut {
    friend bool operator==(TimedOut, TimedOut) = default;
};

namespace detail {

// What the two racers of one race leave behind: written on the group's strand, read by the parent
// once both have ended.
template <typename A, typename B>
struct RaceEnds {
    std::array<std::exception_ptr, 2> errors{};
    std::optional<Outcome<A>> value_a;
    std::optional<Outcome<B>> value_b;
};

// Races `a` (racer 0) against `b` (racer 1), starting them in the order given (`b_first` swaps
// it). The first to end wins; the other is cancelled, and both are awaited before this returns,
// so neither outlives what its caller lent it. Rethrows the winner's exception; when this
// coroutine is cancelled, cancels both and throws operation_aborted once both have ended.
template <typename A, typename B>
boost::asio::awaitable<std::variant<Outcome<A>, Outcome<B>>> race(boost::asio::awaitable<A> a,
                                                                  boost::asio::awaitable<B> b,
                                                                  bool b_first) {
    const auto executor = co_await boost::asio::this_coro::executor;
    auto group = std::make_shared<SpawnGroup>(executor, 2, SpawnGroup::Rule::first_cancels_others);
    auto ends = std::make_shared<RaceEnds<A, B>>();
    auto a_ended = [ends](std::exception_ptr error, std::optional<Outcome<A>> value) {
        ends->errors[0] = std::move(error);
        ends->value_a = std::move(value);
    };
    auto b_ended = [ends](std::exception_ptr error, std::optional<Outcome<B>> value) {
        ends->errors[1] = std::move(error);
        ends->value_b = std::move(value);
    };
    if (b_first) {
        SpawnGroup::start(group, 1, std::move(b), std::move(b_ended));
        SpawnGroup::start(group, 0, std::move(a), std::move(a_ended));
    } else {
        SpawnGroup::start(group, 0, std::move(a), std::move(a_ended));
        SpawnGroup::start(group, 1, std::move(b), std::move(b_ended));
    }
    co_await SpawnGroup::wait_all(group);

    const std::size_t winner = group->first_ended();
    if (ends->errors[winner]) {
        std::rethrow_exception(ends->errors[winner]);
    }
    if (winner == 0) {
        co_return std::variant<Outcome<A>, Outcome<B>>(std::in_place_index<0>,
                                                       std::move(*ends->value_a));
    }
    co_return std::variant<Outcome<A>, Outcome<B>>(std::in_place_index<1>,
                                                   std::move(*ends->value_b));
}

// A fair coin for the start order of first_of: one byte of the kernel's randomness. (A
// std::random_device made per race probes the processor each time, which under a hypervisor cost
// more than the races it decided: a delegated turn races once per message of its agent.)
inline bool coin_flip() {
    unsigned char byte = 0;
    if (::getrandom(&byte, 1, GRND_NONBLOCK) != 1)
        byte =
            static_cast<unsigned char>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (byte & 1U) != 0;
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
    const auto executor = co_await asio::this_coro::executor;
    auto expiry = expire(executor, limit);
    auto outcome = co_await detail::race(std::move(op), std::move(expiry), false);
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
