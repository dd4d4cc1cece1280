#pragma once

// What a JSON-RPC connection shares with its reader task, its writer task and its pending calls.
// Only connection*.cpp include this.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/strand.hpp>

#include "agent/jsonrpc/connection.hpp"
#include "agent/jsonrpc/line_framer.hpp"
#include "agent/jsonrpc/pending_table.hpp"
#include "async/notify.hpp"
#include "async/oneshot.hpp"

namespace vorlane::agent::jsonrpc::detail {

using Answer = Result<Json, Failure>;
using Waiter = async::OneshotSender<Answer>;
using Written = async::OneshotSender<std::optional<Failure>>;

// One line waiting to be written, and who waits to hear how the write went.
struct Outgoing {
    std::string line;
    std::optional<Written> written;
};

struct ConnectionState : std::enable_shared_from_this<ConnectionState> {
    ConnectionState(const boost::asio::any_io_executor& executor, base::UniqueFd from_peer,
                    base::UniqueFd to_peer, ConnectionOptions options, Inbox inbox);

    // The two descriptors are used on this strand only: by the reader, the writer and the close.
    boost::asio::strand<boost::asio::any_io_executor> io;
    boost::asio::posix::stream_descriptor reader;
    boost::asio::posix::stream_descriptor writer;
    const ConnectionOptions options;
    const Inbox inbox;
    LineFramer framer;                // the reader's alone
    bool handed_unannounced = false;  // the reader's alone: messages handed on since caught_up

    mutable std::mutex mutex;  // guards everything below; never held across a wait
    PendingTable<Waiter> pending;
    std::optional<Failure> ended;        // why the reader stopped, once it has
    std::optional<Failure> cancelled;    // set once closed by us
    std::optional<Failure> write_error;  // the first failed write; later ones fail alike
    std::deque<Outgoing> queue;
    bool writing = false;       // a writer task is draining the queue
    bool input_ending = false;  // the peer's input closes once the queue is empty
    async::Notify reader_done;  // once the reader has stopped

    // Why nothing more can be exchanged, or nothing while the connection is open.
    std::optional<Failure> end_failure(const std::lock_guard<std::mutex>&) const {
        return cancelled ? cancelled : ended;
    }

    // The waiter of a request, taken out; nothing when none waits under that number or id.
    template <typename Key>
    std::optional<Waiter> take_waiter(const Key& key) {
        std::lock_guard lock(mutex);
        return pending.take(key);
    }

    // --- Writing (connection_writer.cpp) ---
    // Hands one line to the writer; the outcome, once it is written or cannot be.
    boost::asio::awaitable<std::optional<Failure>> write(std::string line);
    // Hands one line to the writer that nobody waits for.
    void post(std::string line) { enqueue(std::move(line), std::nullopt); }
    void enqueue(std::string line, std::optional<Written> written);
    static boost::asio::awaitable<void> drain_queue(std::shared_ptr<ConnectionState> self);
    void end_input();
    void close_writer();  // on the strand only

    // --- Reading (connection_reader.cpp) ---
    static boost::asio::awaitable<void> read_peer(std::shared_ptr<ConnectionState> self,
                                                  async::OneshotSender<bool> running);
    // Takes one line of the peer; false when the reading should stop.
    bool route(std::string line);
    bool hand_on(PeerMessage message);
    // Tells the inbox that everything read so far has been handed on, when something has.
    void catch_up();
    void deliver(Response response);
    void refuse(Unreadable line);
    void finish_reading(Failure end);

    // --- Ending (connection.cpp) ---
    void fail_waiting(std::uint64_t number, Failure failure);
    void close(std::optional<std::string> reason);
};

}  // namespace vorlane::agent::jsonrpc::detail
