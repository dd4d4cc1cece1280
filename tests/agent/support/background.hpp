#pragma once

// Starting a coroutine on the runtime from a test and collecting its result later.

#include <chrono>
#include <future>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include "async/detail/spawn_guard.hpp"
#include "async/runtime.hpp"

namespace vorlane::agent::testing {

// Only reached when a test is broken; generous for loaded machines.
inline constexpr auto kHangLimit = std::chrono::seconds(60);

// A coroutine running on the runtime.
template <typename T>
class Background {
  public:
    explicit Background(std::future<std::optional<async::Outcome<T>>> future)
        : future_(std::move(future)) {}
    // Whether it has ended.
    bool done() const {
        return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // Its result; throws when it does not end within kHangLimit.
    async::Outcome<T> get() {
        if (future_.wait_for(kHangLimit) != std::future_status::ready)
            throw std::runtime_error("the task did not finish");
        return std::move(*future_.get());
    }

  private:
    std::future<std::optional<async::Outcome<T>>> future_;
};

template <typename T>
Background<T> start(async::Runtime& runtime, boost::asio::awaitable<T> task) {
    return Background<T>(boost::asio::co_spawn(boost::asio::make_strand(runtime.executor()),
                                               async::detail::spawn_guarded(std::move(task)),
                                               boost::asio::use_future));
}

template <typename T>
async::Outcome<T> run(async::Runtime& runtime, boost::asio::awaitable<T> task) {
    return start(runtime, std::move(task)).get();
}

// Polls `condition` until it holds or kHangLimit passes; whether it held.
template <typename Condition>
bool eventually(Condition condition) {
    const auto give_up = std::chrono::steady_clock::now() + kHangLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace vorlane::agent::testing
