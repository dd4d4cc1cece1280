#include "query/detail/session_state.hpp"

#include "query/statement_errors.hpp"
#include "query/wire/backend_message.hpp"
#include "query/wire/frontend_message.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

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

asio::awaitable<boost::system::error_code> SessionState::read_more() {
    const auto space = received.writable();
    auto [error, count] = co_await socket.async_read_some(asio::buffer(space.data(), space.size()),
                                                          asio::as_tuple(asio::use_awaitable));
    received.commit(count);
    if (!error && count == 0)
        error = asio::error::eof;
    co_return error;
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
