#pragma once

// Coroutines that report how they ended, for the tests of the primitives that wake, run and
// cancel them.

#include "async/race.hpp"
#include "run_on.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <chrono>
#include <future>

namespace vorlane::testing {

// Sleeps for `d` and records whether it was cancelled (its frame unwound by operation_aborted)
// or ran to its end, where it yields `value`.
inline boost::asio::awaitable<int> tracked_sleep(std::chrono::steady_clock::duration d,
                                                 std::atomic<int>& cancelled,
                                                 std::atomic<int>& completed, int value) {
    try {
        co_await sleep_for(d);
    } catch (const boost::system::system_error&) {
        ++cancelled;
        throw;
    }
    ++completed;
    co_return value;
}

// True when `wait` ends within a short limit: what a stored or sticky wake-up does.
inline bool ends_at_once(async::Runtime& runtime, boost::asio::awaitable<void> wait) {
    auto timed = async::with_timeout(std::move(wait), std::chrono::milliseconds(20));
    return run_on(runtime, std::move(timed)).has_value();
}

// Runs `wait` on the runtime; the future tells whether it ended with operation_aborted.
inline std::future<bool> ends_aborted(async::Runtime& runtime, boost::asio::awaitable<void> wait) {
    return start_on(runtime, [](boost::asio::awaitable<void> wait) -> boost::asio::awaitable<bool> {
        try {
            co_await std::move(wait);
        } catch (const boost::system::system_error& e) {
            co_return e.code() == boost::asio::error::operation_aborted;
        }
        co_return false;
    }(std::move(wait)));
}

}  // namespace vorlane::testing
