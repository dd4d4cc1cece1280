#pragma once

#include "query/notice.hpp"
#include "query/pg_handles.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <deque>
#include <string>
#include <system_error>

namespace vorlane::query::detail {

// An Asio view of a socket that libpq owns: it can be waited on, and it is let go (never closed)
// when the view goes, because PQfinish closes the socket itself.
class BorrowedSocket {
  public:
    BorrowedSocket(const boost::asio::any_io_executor& executor, int fd) : socket_(executor, fd) {}
    BorrowedSocket(const BorrowedSocket&) = delete;
    BorrowedSocket& operator=(const BorrowedSocket&) = delete;
    ~BorrowedSocket() { socket_.release(); }

    // Waits until the socket is readable (or writable). Returns operation_aborted when the
    // waiting coroutine is cancelled.
    boost::asio::awaitable<boost::system::error_code> wait_readable();
    boost::asio::awaitable<boost::system::error_code> wait_writable();

    boost::asio::posix::stream_descriptor& descriptor() { return socket_; }

  private:
    boost::asio::posix::stream_descriptor socket_;
};

// What a QuerySession holds. Kept on the heap so libpq's notice receiver can point at it.
struct SessionState {
    SessionState(PgConnPtr connection, const boost::asio::any_io_executor& executor);
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    PgConnPtr conn;
    // Declared after conn so it lets go of the socket before PQfinish closes it.
    BorrowedSocket socket;
    // Filled by libpq's notice receiver while results are parsed; drained after each statement.
    std::deque<Notice> notices;
    // Memory of the notice rule across the statements run on this connection.
    std::string last_notice_detail;
};

}  // namespace vorlane::query::detail
