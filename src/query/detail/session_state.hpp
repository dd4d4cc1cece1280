#pragma once

#include "query/notice.hpp"
#include "query/wire/receive_buffer.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <deque>
#include <string>
#include <string_view>

namespace vorlane::query::detail {

// What a QuerySession holds: the socket, what has arrived and is not yet parsed, and the notices
// read with the responses.
struct SessionState {
    SessionState(boost::asio::ip::tcp::socket connected, wire::ReceiveBuffer buffer);
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;
    // Says goodbye when the stream is in order (never waiting), then closes the socket.
    ~SessionState();

    // A new response begins: it has brought nothing yet.
    void start_response() { response_bytes_ = 0; }
    // Reads what the socket has into `received`. End of stream comes back as an error (eof);
    // a cancelled wait as operation_aborted.
    boost::asio::awaitable<boost::system::error_code> read_more();
    // Writes all of `bytes`.
    boost::asio::awaitable<boost::system::error_code> write_all(std::string_view bytes);

    // Reads without waiting what the server sent while the connection was idle: notices are
    // queued, the end of the stream or a fatal report marks it broken. Bounded, so a chatty peer
    // cannot hold the caller.
    void read_idle_messages();

    boost::asio::ip::tcp::socket socket;
    wire::ReceiveBuffer received;
    // Notices read with the responses; drained after each statement.
    std::deque<Notice> notices;
    // Memory of the notice rule across the statements run on this connection.
    std::string last_notice_detail;
    // The stream can no longer be followed (closed by the peer, an I/O error, a message we could
    // not read, a response left half read): the session must be replaced.
    bool broken = false;

  private:
    // Waits up to a short while in this thread until a buffer's worth has arrived.
    void wait_for_bulk();

    static constexpr int kReadsBetweenYields = 16;
    // Reads in a row that found data waiting, since the reader last let others run.
    int reads_without_yield_ = 0;
    // Bytes the current response has brought so far.
    std::size_t response_bytes_ = 0;
};

}  // namespace vorlane::query::detail
