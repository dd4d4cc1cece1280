#include "stalling_listener.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <array>

namespace vorlane::doubles {

namespace asio = boost::asio;

StallingListener::StallingListener()
    : acceptor_([this](asio::ip::tcp::socket socket) { return hold(std::move(socket)); }) {}

std::string StallingListener::https_url() const {
    return "https://127.0.0.1:" + std::to_string(port());
}

std::size_t StallingListener::held() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

void StallingListener::release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    // A shutdown, unlike a close, is safe beside the reads that the acceptor's thread has
    // pending: they end, and the coroutines close their sockets.
    for (int fd : held_)
        ::shutdown(fd, SHUT_RDWR);
}

asio::awaitable<void> StallingListener::hold(asio::ip::tcp::socket socket) {
    const int fd = socket.native_handle();
    {
        std::lock_guard lock(mutex_);
        if (released_)
            co_return;
        held_.push_back(fd);
    }
    std::array<char, 4096> discarded{};
    try {
        for (;;)
            co_await socket.async_read_some(asio::buffer(discarded), asio::use_awaitable);
    } catch (const std::exception&) {
        // The peer gave up, or release() ended the connection.
    }
    std::lock_guard lock(mutex_);
    held_.erase(std::find(held_.begin(), held_.end(), fd));
}

}  // namespace vorlane::doubles
