/*
 * Lets coroutines wait for a child's end and drain its streams without blocking the executor's
 * thread. One waits on the exit descriptor and then reaps through the child object, which it holds
 * by reference, so the child must outlive the wait. The other owns its descriptor and passes on
 * data until end or error.
 */
#include "platform/child_wait.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <unistd.h>

#include <array>

namespace vorlane::platform {

namespace asio = boost::asio;

asio::awaitable<platform::ExitStatus> reap_when_ended(platform::ChildProcess& child) {
    auto executor = co_await asio::this_coro::executor;
    if (child.exit_fd() >= 0) {
        // A duplicate, so that the stream may close it whatever happens to this wait.
        asio::posix::stream_descriptor exit_stream(executor, ::dup(child.exit_fd()));
        boost::system::error_code error;
        co_await exit_stream.async_wait(asio::posix::stream_descriptor::wait_read,
                                        asio::redirect_error(asio::use_awaitable, error));
    }
    // The wait's error is not examined, as try_reap decides. If the child still runs, it is asked
    // again every 20 ms.
    for (;;) {
        if (auto status = child.try_reap())
            co_return *status;
        // Only without a pidfd, or when its wait was cut short.
        asio::steady_timer pause(executor, std::chrono::milliseconds(20));
        co_await pause.async_wait(asio::use_awaitable);
    }
}

asio::awaitable<int> read_to_end(base::UniqueFd fd, std::function<void(std::string_view)> chunk) {
    auto executor = co_await asio::this_coro::executor;
    // Ownership moves to the stream, which closes the descriptor when the coroutine ends.
    asio::posix::stream_descriptor stream(executor, fd.release());
    std::array<char, 8192> buffer;
    for (;;) {
        boost::system::error_code error;
        const auto got = co_await stream.async_read_some(
            asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
        // The view points into the reused buffer, so `chunk` must copy what it wants to keep.
        if (got > 0)
            chunk(std::string_view(buffer.data(), got));
        if (error == asio::error::eof)
            co_return 0;
        if (error)
            co_return error.value();
    }
}

}  // namespace vorlane::platform
