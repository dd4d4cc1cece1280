#include "query/detail/session_state.hpp"

#include "query/statement_errors.hpp"
#include "query/wire/backend_message.hpp"
#include "query/wire/frontend_message.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

namespace vorlane::query::detail {

namespace asio = boost::asio;

SessionState::SessionState(asio::ip::tcp::socket connected, wire::ReceiveBuffer buffer)
    : socket(std::move(connected)), received(std::move(buffer)) {
    boost::system::error_code ignored;
    // Synchronous calls return at once; the asynchronous ones wait as before.
    socket.non_blocking(true, ignored);
}

SessionState::~SessionState() {
    boost::system::error_code ignored;
    if (!broken && socket.is_open()) {
        const std::string goodbye = wire::terminate_message();
        socket.write_some(asio::buffer(goodbye), ignored);
    }
    socket.close(ignored);
}

namespace {

// A response that has brought this much is a bulk result: the server sends faster than one read
// takes, in many small pieces.
constexpr std::size_t kBulkResponseBytes = 256 * 1024;
// In a bulk result the reader waits for this much at once...
constexpr int kBulkReadBytes = 64 * 1024;
// ...but never longer than this, in its own thread.
constexpr long kBulkWaitNanoseconds = 1'000'000;

}  // namespace

void SessionState::wait_for_bulk() {
    // The low-water mark holds only for this wait: the reactor's waits must end at the first
    // byte, or a short last message would never be read.
    const int fd = socket.native_handle();
    int bytes = kBulkReadBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
    pollfd watched{fd, POLLIN, 0};
    const timespec limit{0, kBulkWaitNanoseconds};
    ::ppoll(&watched, 1, &limit, nullptr);
    bytes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
}

asio::awaitable<boost::system::error_code> SessionState::read_more() {
    // What has already arrived is read at once, without a trip through the scheduler; only an
    // empty socket is waited for. Every so often the reader yields all the same, so a statement
    // whose rows never stop coming still sees its abandonment.
    if (++reads_without_yield_ >= kReadsBetweenYields) {
        reads_without_yield_ = 0;
        try {
            co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
        } catch (const boost::system::system_error& cancelled) {
            co_return cancelled.code();
        }
    }
    // A bulk result would otherwise be read a few KiB at a time, each wait handing the reader
    // from one worker thread to another, which costs more than the reading. It waits briefly
    // in its own thread for a buffer's worth instead, and reads what came even if less; only a
    // socket that stays empty is left to the reactor. Those brief waits do not count as yields.
    bool waited_briefly = false;
    for (;;) {
        const auto space = received.writable();
        boost::system::error_code error;
        const std::size_t count = socket.read_some(asio::buffer(space.data(), space.size()), error);
        if (!error) {
            received.commit(count);
            response_bytes_ += count;
            co_return count == 0 ? boost::system::error_code(asio::error::eof) : error;
        }
        if (error != asio::error::would_block && error != asio::error::try_again)
            co_return error;
        if (!waited_briefly && response_bytes_ >= kBulkResponseBytes) {
            waited_briefly = true;
            wait_for_bulk();
            continue;
        }
        reads_without_yield_ = 0;
        auto [waited] = co_await socket.async_wait(asio::socket_base::wait_read,
                                                   asio::as_tuple(asio::use_awaitable));
        if (waited)
            co_return waited;
    }
}

asio::awaitable<boost::system::error_code> SessionState::write_all(std::string_view bytes) {
    auto [error, count] = co_await asio::async_write(
        socket, asio::buffer(bytes.data(), bytes.size()), asio::as_tuple(asio::use_awaitable));
    (void)count;
    co_return error;
}

void SessionState::read_idle_messages() {
    for (int round = 0; round < 16 && !broken; ++round) {
        const auto space = received.writable();
        boost::system::error_code error;
        const std::size_t count = socket.read_some(asio::buffer(space.data(), space.size()), error);
        if (error == asio::error::would_block || error == asio::error::try_again)
            break;
        if (error || count == 0) {
            broken = true;
            break;
        }
        received.commit(count);
    }
    // Between statements the server sends nothing but notices, parameter changes and
    // notifications, and a fatal report right before it closes.
    while (!broken) {
        wire::Frame frame;
        std::size_t size = 0;
        const wire::FrameStatus status = wire::next_frame(received.readable(), frame, size);
        if (status == wire::FrameStatus::need_more)
            break;
        if (status == wire::FrameStatus::malformed ||
            (frame.type != 'N' && frame.type != 'S' && frame.type != 'A')) {
            broken = true;
            break;
        }
        if (frame.type == 'N') {
            auto report = wire::read_server_report(frame.body);
            if (!report) {
                broken = true;
                break;
            }
            notices.push_back(notice_from(std::move(*report)));
        }
        received.consume(size);
    }
}

}  // namespace vorlane::query::detail
