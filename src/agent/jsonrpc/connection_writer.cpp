// The connection's one writer: whole lines, in the order they were handed over, on its strand.
#include "agent/jsonrpc/detail/connection_state.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "async/runtime.hpp"
#include "base/errno_text.hpp"

namespace vorlane::agent::jsonrpc::detail {

namespace asio = boost::asio;
using asio::awaitable;

// The sender travels with the line, and this coroutine waits until it is used or dropped. An empty
// inner optional means the line was written; a Failure means it was refused or its write failed.
awaitable<std::optional<Failure>> ConnectionState::write(std::string line) {
    auto written = async::oneshot<std::optional<Failure>>();
    enqueue(std::move(line), std::move(written.sender));
    auto outcome = co_await written.receiver.receive();
    if (!outcome)  // dropped unwritten at the close
        co_return Failure::of(Failure::Kind::Cancelled);
    co_return std::move(*outcome);
}

// Refusing and queuing happen under one lock, so no line joins the queue once a failure or the end
// of input is recorded. A cancellation outranks a write error.
void ConnectionState::enqueue(std::string line, std::optional<Written> written) {
    std::unique_lock lock(mutex);
    auto refused = cancelled ? cancelled : write_error;
    if (!refused && input_ending)
        refused = Failure::of(Failure::Kind::Cancelled);
    if (refused) {
        lock.unlock();
        if (written)
            written->send(std::move(refused));
        return;
    }
    queue.push_back({std::move(line), std::move(written)});
    if (writing)
        return;
    // Set before unlocking, so that two callers cannot both start a drain and mix their writes.
    writing = true;
    lock.unlock();
    async::spawn_detached(io, drain_queue(shared_from_this()));
}

awaitable<void> ConnectionState::drain_queue(std::shared_ptr<ConnectionState> self) {
    for (;;) {
        Outgoing next;
        {
            std::lock_guard lock(self->mutex);
            // Checked and cleared under one lock: a line queued just before is found here, and one
            // queued just after sees writing false and starts a new drain.
            if (self->queue.empty()) {
                self->writing = false;
                if (self->input_ending)
                    self->close_writer();
                co_return;
            }
            // The frame owns the text while async_write reads it with the lock released.
            next = std::move(self->queue.front());
            self->queue.pop_front();
        }
        boost::system::error_code error;
        co_await asio::async_write(self->writer, asio::buffer(next.line),
                                   asio::redirect_error(asio::use_awaitable, error));
        if (!error) {
            if (next.written)
                next.written->send(std::nullopt);
            continue;
        }
        // Nothing more can be written: this line and every queued one fail alike.
        std::deque<Outgoing> unwritten;
        Failure failure;
        {
            std::lock_guard lock(self->mutex);
            if (!self->write_error)
                self->write_error =
                    Failure::of(Failure::Kind::Send, base::errno_text(error.value()));
            failure = self->cancelled ? *self->cancelled : *self->write_error;
            self->writing = false;
            // Emptied under the same lock that records write_error, so each line is either taken
            // here or refused by enqueue.
            unwritten.swap(self->queue);
        }
        unwritten.push_front(std::move(next));
        for (auto& item : unwritten)
            if (item.written)
                item.written->send(failure);
        co_return;
    }
}

// Queued lines still go out, but enqueue refuses new ones from here on. A running drain_queue does
// the close itself; otherwise it is posted, as the descriptor belongs to the strand.
void ConnectionState::end_input() {
    {
        std::lock_guard lock(mutex);
        if (input_ending || cancelled)
            return;
        input_ending = true;
        if (writing)
            return;      // the writer closes it once the queue is empty
        writing = true;  // keeps another writer from starting
    }
    asio::post(io, [self = shared_from_this()] { self->close_writer(); });
}

void ConnectionState::close_writer() {
    boost::system::error_code ignored;
    writer.close(ignored);
}

}  // namespace vorlane::agent::jsonrpc::detail
