#pragma once

// Running several awaitables at once inside one task: each goes on while the others wait.

#include "async/oneshot.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vorlane::icons {

// Starts every one of `work` on the calling task's executor (its strand), in order, and yields
// their results in that order once all have ended. A piece that throws yields a default value.
template <typename T>
boost::asio::awaitable<std::vector<T>> run_all(std::vector<boost::asio::awaitable<T>> work) {
    namespace asio = boost::asio;
    if (work.empty())
        co_return std::vector<T>();
    struct Gathered {
        std::mutex mutex;
        std::vector<T> results;
        std::size_t remaining = 0;
        std::optional<async::OneshotSender<bool>> done;
    };
    auto channel = async::oneshot<bool>();
    auto gathered = std::make_shared<Gathered>();
    gathered->results.resize(work.size());
    gathered->remaining = work.size();
    gathered->done.emplace(std::move(channel.sender));
    const auto executor = co_await asio::this_coro::executor;
    for (std::size_t i = 0; i < work.size(); ++i) {
        asio::co_spawn(executor, std::move(work[i]),
                       [gathered, i](std::exception_ptr error, T value) {
                           bool last = false;
                           {
                               std::lock_guard lock(gathered->mutex);
                               if (!error)
                                   gathered->results[i] = std::move(value);
                               last = --gathered->remaining == 0;
                           }
                           // Outside the lock: sending may resume the waiting task at once.
                           if (last)
                               gathered->done->send(true);
                       });
    }
    (void)co_await channel.receiver.receive();
    // Every piece has ended, and the send ordered their writes before this read.
    co_return std::move(gathered->results);
}

}  // namespace vorlane::icons
