#pragma once

// Running several coroutines at once and waiting for all of them. This header pulls in co_spawn,
// which is slow to compile; include it only where it is needed.

#include "async/detail/spawn_group.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorlane::async {

// The values of `ops` in their order, once all of them have ended. The children may borrow from
// the caller: none outlives the wait. Rethrows the exception of the first child that failed, by
// position, once all have ended; when the caller is cancelled, cancels every child and throws
// operation_aborted once all have ended.
template <typename T>
boost::asio::awaitable<std::vector<T>> join_all(std::vector<boost::asio::awaitable<T>> ops) {
    // Written on the group's strand; read here once the group has ended.
    struct Joined {
        std::vector<std::optional<T>> values;
        std::vector<std::exception_ptr> errors;
    };
    const auto executor = co_await boost::asio::this_coro::executor;
    auto group = std::make_shared<detail::SpawnGroup>(executor, ops.size(),
                                                      detail::SpawnGroup::Rule::run_all);
    auto joined = std::make_shared<Joined>();
    joined->values.resize(ops.size());
    joined->errors.resize(ops.size());
    for (std::size_t index = 0; index < ops.size(); ++index) {
        auto ended = [joined, index](std::exception_ptr error, std::optional<T> value) {
            joined->errors[index] = std::move(error);
            joined->values[index] = std::move(value);
        };
        detail::SpawnGroup::start(group, index, std::move(ops[index]), std::move(ended));
    }
    co_await detail::SpawnGroup::wait_all(group);

    for (auto& error : joined->errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
    std::vector<T> values;
    values.reserve(joined->values.size());
    for (auto& value : joined->values) {
        values.push_back(std::move(*value));
    }
    co_return values;
}

}  // namespace vorlane::async
