#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "agent/jsonrpc/failure.hpp"
#include "agent/jsonrpc/line_framer.hpp"
#include "agent/jsonrpc/messages.hpp"
#include "async/notify.hpp"
#include "async/oneshot.hpp"
#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace vorlane::agent::jsonrpc {

namespace detail {
struct ConnectionState;
}

// Waits until `holds()` is true, asking again at every wake-up of `changed` (which must store a
// wake-up for a waiter that comes late), at most `limit`.
boost::asio::awaitable<void> wait_until(async::Notify& changed, std::function<bool()> holds,
                                        std::chrono::milliseconds limit);

// A request or notification of the peer, as the reader hands it on.
using PeerMessage = std::variant<Request, Notification>;

// What the reader hands to the connection's owner, on the reader's task, one at a time, in the
// order the lines came.
struct Inbox {
    // A request or notification of the peer; false when nobody takes them any more, which stops
    // the reading.
    std::function<bool(PeerMessage)> message;
    // An answer that no request of ours waits for; may be empty.
    std::function<void(const Response&)> stray_answer;
    // The reader has stopped: nothing more comes. May be empty.
    std::function<void()> reading_ended;
    // The reader has handed on every message it has read so far: it is about to wait for the
    // peer, or to deliver an answer. An owner that queues messages wakes its consumer here, once
    // for all the lines of one read rather than once a message. May be empty.
    std::function<void()> caught_up;
};

struct ConnectionOptions {
    FramerOptions framing;
    std::uint64_t first_id = 1;  // the number of the first request
    // The line that tells the peer a request of ours was given up while its answer was due, or
    // nothing to leave the peer untold.
    std::function<std::string(std::uint64_t number)> given_up_line;
};

// A request of ours that has been written, until its answer comes. Dropping it before then gives
// the request up: its waiter goes, and the peer is told when the options say how.
class PendingCall {
  public:
    PendingCall(std::shared_ptr<detail::ConnectionState> state, std::uint64_t number,
                async::OneshotReceiver<Result<Json, Failure>> answer);
    PendingCall(PendingCall&& other) noexcept;
    PendingCall& operator=(PendingCall&&) = delete;
    ~PendingCall();

    std::uint64_t number() const { return number_; }
    // Giving this request up will not be told to the peer (MCP's initialize must not be
    // cancelled).
    void leave_untold() { untold_ = true; }
    // The result, or why none came (the peer's error, the end of the connection, an unreadable
    // answer). Once.
    boost::asio::awaitable<Result<Json, Failure>> answer();

  private:
    std::shared_ptr<detail::ConnectionState> state_;
    std::uint64_t number_;
    async::OneshotReceiver<Result<Json, Failure>> answer_;
    bool settled_ = false;  // answered: nothing to give up
    bool untold_ = false;
};

// One JSON-RPC connection over a peer's standard streams. One reader task reads the peer's output
// line by line and routes what it reads: answers to the requests that wait for them, the peer's
// requests and notifications to the inbox. One writer, on the connection's own strand, writes
// whole lines in the order they were handed over. Nothing here has a time limit: a request ends
// with its answer, when the connection ends, or when its caller gives it up. A line the reader
// cannot read fails the waiting request whose id it carries, and a request of the peer that
// cannot be read is answered with a parse error, so neither side waits for ever. Releasing the
// connection closes it.
class Connection {
  public:
    // Reads `from_peer` once started; writes go to `to_peer`.
    Connection(const boost::asio::any_io_executor& executor, base::UniqueFd from_peer,
               base::UniqueFd to_peer, ConnectionOptions options, Inbox inbox);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Starts the reader, once whoever the inbox hands messages to is ready for them. Once.
    void start();

    // Writes a request (numbered from first_id up, in the order they are started) and returns once
    // it is written, so that what the caller writes next follows it. Fails at once, without
    // writing, once the connection has ended.
    boost::asio::awaitable<Result<PendingCall, Failure>> send_request(std::string method,
                                                                      std::optional<Json> params);
    // send_request, then its answer.
    boost::asio::awaitable<Result<Json, Failure>> request(std::string method,
                                                          std::optional<Json> params);
    boost::asio::awaitable<Result<void, Failure>> notify(std::string method,
                                                         std::optional<Json> params);
    // Answers the peer's request `id` (as it came).
    boost::asio::awaitable<Result<void, Failure>> answer(Json id, Outcome outcome);

    // The request `number` will get no answer that counts: its waiter gets `failure` now.
    void fail_waiting(std::uint64_t number, Failure failure);

    // Ends the peer's input once every line handed over so far is written, and writes nothing
    // more; the reader goes on, so that a peer can answer and exit by itself.
    void end_input();
    // Completes once the reader has stopped (at once when it has), or after `limit`.
    boost::asio::awaitable<void> reader_stopped(std::chrono::milliseconds limit);

    // Closes the connection: waiting requests fail with Cancelled (and `reason`), lines not yet
    // written are dropped, both streams are closed and the reader ends. Only the first call counts.
    void close(std::optional<std::string> reason = std::nullopt);

    bool closed_by_us() const;
    // The reader has stopped: the peer's output ended or could not be read, or it was closed.
    bool reader_ended() const;
    // A write failed: nothing more can be written.
    bool write_failed() const;
    // Completes when the reader task has ended; nothing once it has been taken.
    std::optional<async::OneshotReceiver<bool>> take_reader_end();

  private:
    std::shared_ptr<detail::ConnectionState> state_;
    std::optional<async::OneshotReceiver<bool>> reader_end_;
};

}  // namespace vorlane::agent::jsonrpc
