#pragma once

// Accepting TCP connections on 127.0.0.1, on a port the system picks, on a thread of its own.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace vorlane::doubles {

class LoopbackAcceptor {
  public:
    using Serve = std::function<boost::asio::awaitable<void>(boost::asio::ip::tcp::socket)>;

    // Listens at once and hands each connection to `serve`, as a coroutine of its own. What
    // `serve` uses must outlive the acceptor: its coroutines end with it.
    explicit LoopbackAcceptor(Serve serve);
    // Stops the thread; the coroutines still waiting are destroyed.
    ~LoopbackAcceptor();
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    std::uint16_t port() const;
    std::size_t connections() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Waits until the acceptor stops: for scripted silences.
boost::asio::awaitable<void> wait_until_stopped();

}  // namespace vorlane::doubles
