/*
 * Records the first line a client sends, then refuses it with a fixed answer; the acceptor's
 * thread adds lines and other threads read copies, both under the mutex.
 */
#include "plain_listener.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace vorlane::doubles {

namespace asio = boost::asio;

PlainListener::PlainListener()
    : acceptor_([this](asio::ip::tcp::socket socket) { return answer(std::move(socket)); }) {}

std::vector<std::string> PlainListener::first_lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

asio::awaitable<void> PlainListener::answer(asio::ip::tcp::socket socket) {
    std::string line;
    try {
        const std::size_t length = co_await asio::async_read_until(
            socket, asio::dynamic_buffer(line), "\r\n", asio::use_awaitable);
        // The length includes the line end, and the buffer may hold bytes after it; both are cut
        // off. "CONNECT a:443 HTTP/1.1" gives length 24 and keeps 22.
        line.resize(length - 2);
    } catch (const std::exception&) {
        // A client that leaves before finishing its line is recorded as an empty one.
        line.clear();
    }
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    const std::string_view refusal = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
    try {
        co_await asio::async_write(socket, asio::buffer(refusal), asio::use_awaitable);
    } catch (const std::exception&) {
        // Gone already.
    }
    // Leaving closes the socket.
}

}  // namespace vorlane::doubles
