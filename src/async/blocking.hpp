#pragma once

// Running blocking work (file reads, libcurl transfers) on the runtime's blocking pool and
// awaiting its result from a task without blocking a task thread.

#include "async/oneshot.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace vorlane::async {

// Runs `work` on `pool` (Runtime::blocking_executor()) and yields its result. An exception thrown
// by `work` is rethrown here. Cancelling the waiting coroutine ends the wait at once with
// operation_aborted; `work` itself cannot be interrupted and runs to its end, its result dropped.
// Throws operation_aborted too when the pool is shut down before `work` has run.
template <typename Work>
auto run_blocking(boost::asio::any_io_executor pool, Work work)
    -> boost::asio::awaitable<std::invoke_result_t<Work&>> {
    using Value = std::invoke_result_t<Work&>;
    using Stored = std::conditional_t<std::is_void_v<Value>, std::monostate, Value>;
    using Outcome = std::variant<Stored, std::exception_ptr>;

    auto channel = oneshot<Outcome>();
    boost::asio::post(pool, [sender = std::move(channel.sender), work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Value>) {
                work();
                sender.send(Outcome(std::in_place_index<0>));
            } else {
                sender.send(Outcome(std::in_place_index<0>, work()));
            }
        } catch (...) {
            sender.send(Outcome(std::in_place_index<1>, std::current_exception()));
        }
    });
    auto received = co_await channel.receiver.receive();
    if (!received) {
        throw boost::system::system_error(boost::asio::error::operation_aborted);
    }
    auto& outcome = *received;
    if (outcome.index() == 1) {
        std::rethrow_exception(std::get<1>(outcome));
    }
    if constexpr (!std::is_void_v<Value>) {
        co_return std::move(std::get<0>(outcome));
    }
}

}  // namespace vorlane::async
