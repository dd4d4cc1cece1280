#pragma once

// Test helpers: a multi-threaded runtime, running a coroutine on it from the test thread, and
// waiting for a condition without assuming anything about speed.

#include "async/detail/spawn_guard.hpp"
#include "async/runtime.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <type_traits>

namespace vorlane::async::testing {

inline constexpr unsigned worker_threads = 4;
// Only reached when a test is broken (a deadlock); generous for loaded machines.
inline constexpr auto hang_limit = std::chrono::seconds(30);

// Runs `task` on its own strand of `runtime` and returns its result (rethrowing its exception);
// throws when it does not finish within hang_limit.
template <typename T>
T run_on(Runtime& runtime, boost::asio::awaitable<T> task) {
    // Wrapped so that results without a default constructor (Result) can travel.
    auto future =
        boost::asio::co_spawn(boost::asio::make_strand(runtime.executor()),
                              detail::spawn_guarded(std::move(task)), boost::asio::use_future);
    if (future.wait_for(hang_limit) != std::future_status::ready) {
        throw std::runtime_error("task did not finish: deadlock?");
    }
    if constexpr (std::is_void_v<T>) {
        future.get();
    } else {
        return std::move(*future.get());
    }
}

// Blocks the test thread until `done()` holds; throws after hang_limit.
template <typename Done>
void wait_until(Done done) {
    auto give_up = std::chrono::steady_clock::now() + hang_limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) {
            throw std::runtime_error("condition never held: deadlock?");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Suspends the calling coroutine for `d`.
inline boost::asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, d);
    co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace vorlane::async::testing
