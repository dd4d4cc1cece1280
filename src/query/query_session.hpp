#pragma once

#include "base/result.hpp"
#include "query/connect_limits.hpp"
#include "query/notice.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorlane::query {

namespace detail {
struct SessionState;
}

// One open connection to the engine's SQL server, used by one holder at a time. Notices the server
// sends are queued as the responses are read, so every notice sent before the end of a statement's
// response is queued by the time that end is read. Dropping the session closes the connection at
// once, without waiting for a goodbye; it is safe from any thread once no operation runs on it.
class QuerySession {
  public:
    explicit QuerySession(std::unique_ptr<detail::SessionState> state);
    QuerySession(QuerySession&&) noexcept;
    QuerySession& operator=(QuerySession&&) noexcept;
    ~QuerySession();

    // True when the connection can no longer be used: a response was left half read or could not
    // be followed, or the peer closed it while idle (whatever the peer sent before that is read
    // without blocking). Never fails.
    bool is_closed();

    // The detail of the last notice with a detail that the notice rule saw on this connection;
    // empty at open.
    std::string& last_notice_detail();

    // Every notice queued so far, oldest first; the queue is left empty.
    std::vector<Notice> take_notices();

    detail::SessionState& state() { return *state_; }

  private:
    std::unique_ptr<detail::SessionState> state_;
};

// Opens a plain TCP connection to 127.0.0.1:port and starts it as user and database "vorlane",
// application name "vorlane-workbench", client encoding UTF-8, no password, no TLS; nothing is read
// from the environment. `limit` bounds the TCP connect, the start-up and the authentication. Fails
// with "Timed out connecting to the engine." or "Could not connect to the engine: {reason}" (a
// server that asks for a password says so), never with a severity or code, and always with
// connection_lost set. Must run on the runtime the session will be used on.
boost::asio::awaitable<Result<QuerySession, StatementError>> connect_engine(
    std::uint16_t port, std::chrono::milliseconds limit);

// connect_engine with the session limit (1.5 s unless a test shortens it).
boost::asio::awaitable<Result<QuerySession, StatementError>> open_query_session(
    std::uint16_t port, ConnectLimits limits = {});

}  // namespace vorlane::query
