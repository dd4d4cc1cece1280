#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace vorlane::query::testing {

// An io_context run by a few worker threads, like the application's runtime.
class TestRuntime {
  public:
    explicit TestRuntime(int threads = 3) : work_(context_.get_executor()) {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] { context_.run(); });
    }
    ~TestRuntime() {
        work_.reset();
        context_.stop();
        for (auto& thread : threads_)
            thread.join();
    }

    boost::asio::io_context& context() { return context_; }

    // Starts the awaitable on the runtime; its result (or exception) arrives through the future.
    template <typename T>
    std::future<T> start(boost::asio::awaitable<T> work) {
        // Our results have no default value, which co_spawn's own value passing needs.
        auto promise = std::make_shared<std::promise<T>>();
        auto future = promise->get_future();
        boost::asio::co_spawn(
            context_,
            [promise, work = std::move(work)]() mutable -> boost::asio::awaitable<void> {
                T result = co_await std::move(work);
                promise->set_value(std::move(result));
            },
            [promise](std::exception_ptr error) {
                if (error)
                    promise->set_exception(error);
            });
        return future;
    }

    // Runs the awaitable on the runtime and waits for its result on the calling thread.
    template <typename T>
    T run(boost::asio::awaitable<T> work) {
        return start(std::move(work)).get();
    }

  private:
    boost::asio::io_context context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

}  // namespace vorlane::query::testing
