#pragma once

#include "loopback_acceptor.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vorlane::doubles {

// A plain TCP listener on 127.0.0.1 that records the first line of each connection, answers
// "403 Forbidden" and closes it: a plain-http peer that must never be reached, or a proxy that
// refuses every tunnel.
class PlainListener {
  public:
    PlainListener();

    std::uint16_t port() const { return acceptor_.port(); }
    std::size_t connections() const { return acceptor_.connections(); }
    std::vector<std::string> first_lines() const;

  private:
    boost::asio::awaitable<void> answer(boost::asio::ip::tcp::socket socket);

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    // Last: its coroutines use the members above.
    LoopbackAcceptor acceptor_;
};

}  // namespace vorlane::doubles
