#pragma once

// Waiting on a thread outside the runtime (the main thread at exit) for a coroutine to finish.

#include "async/detail/spawn_guard.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include <type_traits>
#include <utility>

namespace vorlane::async {

// Runs `task` on its own strand of `executor`, blocks the calling thread until it ends and
// returns its value, rethrowing its exception. Never call it from a thread of the runtime that
// runs `task`: with every worker blocked, the task could never run.
template <typename T>
T block_on(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> task) {
    // Wrapped so that results without a default constructor (Result) can travel.
    auto future =
        boost::asio::co_spawn(boost::asio::make_strand(executor),
                              detail::spawn_guarded(std::move(task)), boost::asio::use_future);
    if constexpr (std::is_void_v<T>) {
        future.get();
    } else {
        return std::move(*future.get());
    }
}

}  // namespace vorlane::async
