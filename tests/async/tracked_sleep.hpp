#pragma once

// A sleep that records how it ended, for tests of the primitives that run and cancel coroutines.

#include "run_on.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <chrono>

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

}  // namespace vorlane::testing
