#pragma once

// Boost 1.81's co_spawn wrapper ends a spawned coroutine with a co_await of its own that throws
// when the coroutine was cancelled and never switched context (cancelled before it started, or
// finished without suspending); that exception escapes the wrapper and terminates the process.
// Every coroutine this folder spawns runs inside spawn_guarded, which keeps the cancellation
// checks on for the wrapped body only.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace vorlane::async {

// What an awaitable<T> yields as a value: void becomes std::monostate.
template <typename T>
using Outcome = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

}  // namespace vorlane::async

namespace vorlane::async::detail {

// `body`'s value as an optional (void as monostate), or its exception, rethrown after the
// spawned coroutine's own cancellation checks have been switched off.
template <typename T>
boost::asio::awaitable<std::optional<Outcome<T>>> spawn_guarded(boost::asio::awaitable<T> body) {
    namespace this_coro = boost::asio::this_coro;
    std::optional<Outcome<T>> value;
    std::exception_ptr failure;
    try {
        co_await this_coro::throw_if_cancelled(true);
        if constexpr (std::is_void_v<T>) {
            co_await std::move(body);
            value.emplace();
        } else {
            value.emplace(co_await std::move(body));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await this_coro::throw_if_cancelled(false);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return value;
}

}  // namespace vorlane::async::detail
