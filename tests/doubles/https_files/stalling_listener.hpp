#pragma once

#include "loopback_acceptor.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vorlane::doubles {

// A peer that stalls: it accepts every TCP connection on 127.0.0.1, reads whatever arrives and
// sends nothing back, so a TLS handshake (or a proxy's answer) never comes. Whoever connects is
// held until release().
class StallingListener {
  public:
    StallingListener();

    std::uint16_t port() const { return acceptor_.port(); }
    // "https://127.0.0.1:<port>", without a trailing "/".
    std::string https_url() const;
    // Connections accepted so far.
    std::size_t connections() const { return acceptor_.connections(); }
    // Connections accepted and not yet closed by either side.
    std::size_t held() const;
    // Ends every connection held, and from now on every new one at once: the peers see it close.
    void release();

  private:
    boost::asio::awaitable<void> hold(boost::asio::ip::tcp::socket socket);

    mutable std::mutex mutex_;
    bool released_ = false;
    std::vector<int> held_;  // the held connections' descriptors
    // Last: its coroutines use the members above.
    LoopbackAcceptor acceptor_;
};

}  // namespace vorlane::doubles
