#pragma once

// Running coroutines from a test on the application's own runtime, and waiting for a condition
// without assuming anything about speed.

#include "async/detail/spawn_guard.hpp"
#include "async/runtime.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>

namespace vorlane::testing {

// Worker threads of a test runtime: enough to race hand-overs against time-outs.
inline constexpr unsigned worker_threads = 4;
// Only reached when a test is broken (a deadlock); generous for loaded machines.
inline constexpr auto hang_limit = std::chrono::seconds(60);

// Starts `task` on a strand of its own on `executor`; its result (or exception) arrives through
// the future. Results without a default value (Result) travel too.
template <typename T>
std::future<T> start_on(const boost::asio::any_io_executor& executor,
                        boost::asio::awaitable<T> task) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    boost::asio::co_spawn(boost::asio::make_strand(executor),
                          async::detail::spawn_guarded(std::move(task)),
                          [promise](std::exception_ptr error, auto value) {
                              if (error)
                                  promise->set_exception(error);
                              else if constexpr (std::is_void_v<T>)
                                  promise->set_value();
                              else
                                  promise->set_value(std::move(*value));
                          });
    return future;
}

template <typename T>
std::future<T> start_on(async::Runtime& runtime, boost::asio::awaitable<T> task) {
    return start_on(runtime.executor(), std::move(task));
}

// Runs `task` on a strand of `executor` and returns its result (rethrowing its exception);
// throws when it does not finish within hang_limit.
template <typename T>
T run_on(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> task) {
    auto future = start_on(executor, std::move(task));
    if (future.wait_for(hang_limit) != std::future_status::ready)
        throw std::runtime_error("task did not finish: deadlock?");
    return future.get();
}

template <typename T>
T run_on(async::Runtime& runtime, boost::asio::awaitable<T> task) {
    return run_on(runtime.executor(), std::move(task));
}

// Blocks the test thread until `done()` holds; throws after hang_limit.
template <typename Done>
void wait_until(Done done) {
    const auto give_up = std::chrono::steady_clock::now() + hang_limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            throw std::runtime_error("condition never held: deadlock?");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Suspends the calling coroutine for `d`.
inline boost::asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, d);
    co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace vorlane::testing
