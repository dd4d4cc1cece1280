#include "agent/jsonrpc/connection.hpp"

#include <array>
#include <deque>
#include <mutex>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "agent/jsonrpc/message_lines.hpp"
#include "agent/jsonrpc/message_reader.hpp"
#include "agent/jsonrpc/pending_table.hpp"
#include "async/notify.hpp"
#include "async/race.hpp"
#include "async/runtime.hpp"
#include "base/errno_text.hpp"

namespace vorlane::agent::jsonrpc {

namespace asio = boost::asio;
using asio::awaitable;

namespace {
// JSON-RPC's own words for a message that could not be parsed.
constexpr const char* kParseErrorMessage = "Parse error";
}  // namespace

namespace detail {

using Answer = Result<Json, Failure>;
using Written = async::OneshotSender<std::optional<Failure>>;

// One line waiting to be written, and who waits to hear how the write went.
struct Outgoing {
    std::string line;
    std::optional<Written> written;
};

struct ConnectionState : std::enable_shared_from_this<ConnectionState> {
    ConnectionState(const asio::any_io_executor& executor, base::UniqueFd from_peer,
                    base::UniqueFd to_peer, ConnectionOptions options, Inbox inbox)
        : io(asio::make_strand(executor)),
          reader(io, from_peer.release()),
          writer(io, to_peer.release()),
          options(std::move(options)),
          inbox(std::move(inbox)),
          framer(this->options.framing),
          pending(this->options.first_id) {}

    // The two descriptors are used on this strand only: by the reader, the writer and the close.
    asio::strand<asio::any_io_executor> io;
    asio::posix::stream_descriptor reader;
    asio::posix::stream_descriptor writer;
    const ConnectionOptions options;
    const Inbox inbox;
    LineFramer framer;  // the reader's alone

    mutable std::mutex mutex;  // guards everything below; never held across a wait
    PendingTable<async::OneshotSender<Answer>> pending;
    std::optional<Failure> ended;        // why the reader stopped, once it has
    std::optional<Failure> cancelled;    // set once closed by us
    std::optional<Failure> write_error;  // the first failed write; later ones fail alike
    std::deque<Outgoing> queue;
    bool writing = false;       // a writer task is draining the queue
    bool input_ending = false;  // the peer's input closes once the queue is empty
    async::Notify reader_done;  // once the reader has stopped

    // Why nothing more can be exchanged, or nothing while the connection is open. Needs the lock.
    std::optional<Failure> end_failure(const std::lock_guard<std::mutex>&) const {
        if (cancelled)
            return cancelled;
        return ended;
    }

    // Hands one line to the writer; the outcome, once it is written or cannot be.
    awaitable<std::optional<Failure>> write(std::string line) {
        auto written = async::oneshot<std::optional<Failure>>();
        enqueue(std::move(line), std::move(written.sender));
        auto outcome = co_await written.receiver.receive();
        if (!outcome)  // dropped unwritten at the close
            co_return Failure::of(Failure::Kind::Cancelled);
        co_return std::move(*outcome);
    }

    // Hands one line to the writer that nobody waits for.
    void post(std::string line) { enqueue(std::move(line), std::nullopt); }

    void enqueue(std::string line, std::optional<Written> written) {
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
        writing = true;
        lock.unlock();
        async::spawn_detached(io, drain_queue(shared_from_this()));
    }

    static awaitable<void> drain_queue(std::shared_ptr<ConnectionState> self) {
        for (;;) {
            Outgoing next;
            {
                std::lock_guard lock(self->mutex);
                if (self->queue.empty()) {
                    self->writing = false;
                    if (self->input_ending)
                        self->close_writer();
                    co_return;
                }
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
            std::deque<Outgoing> unwritten;
            Failure failure;
            {
                std::lock_guard lock(self->mutex);
                if (!self->write_error)
                    self->write_error =
                        Failure::of(Failure::Kind::Send, base::errno_text(error.value()));
                failure = self->cancelled ? *self->cancelled : *self->write_error;
                self->writing = false;
                unwritten.swap(self->queue);
            }
            if (next.written)
                next.written->send(failure);
            for (auto& item : unwritten)
                if (item.written)
                    item.written->send(failure);
            co_return;
        }
    }

    static awaitable<void> read_peer(std::shared_ptr<ConnectionState> self,
                                     async::OneshotSender<bool> running) {
        std::array<char, 64 * 1024> buffer;
        std::vector<std::string> lines;
        auto end = Failure::of(Failure::Kind::Closed);
        for (bool reading = true; reading;) {
            boost::system::error_code error;
            const auto got = co_await self->reader.async_read_some(
                asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
            lines.clear();
            std::optional<FramingFault> fault;
            if (error) {
                if (error == asio::error::eof)
                    fault = self->framer.finish(lines);
                reading = false;
            } else {
                fault = self->framer.feed(std::string_view(buffer.data(), got), lines);
            }
            for (auto& line : lines)
                if (!self->route(std::move(line))) {
                    reading = false;
                    break;
                }
            if (fault) {
                if (*fault == FramingFault::LineTooLong)
                    end = Failure::of(Failure::Kind::Oversized);
                reading = false;
            }
        }
        // Closed at once, so that a peer still writing (past the cap) learns that nobody reads.
        boost::system::error_code ignored;
        self->reader.close(ignored);
        self->finish_reading(std::move(end));
        (void)running;  // released here: the reader's end
    }

    // On the strand only.
    void close_writer() {
        boost::system::error_code ignored;
        writer.close(ignored);
    }

    void end_input() {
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

    // The reader has stopped: every waiting request fails, and so will every later one.
    void finish_reading(Failure end) {
        std::vector<async::OneshotSender<Answer>> waiters;
        Failure failure;
        {
            std::lock_guard lock(mutex);
            ended = std::move(end);
            failure = *end_failure(lock);
            waiters = pending.take_all();
        }
        for (auto& waiter : waiters)
            waiter.send(fail(failure));
        if (inbox.reading_ended)
            inbox.reading_ended();
        reader_done.notify_all_and_store();
    }

    // Takes one line of the peer; false when the reading should stop.
    bool route(std::string line) {
        auto message = read_message(line);
        if (auto* request = std::get_if<Request>(&message))
            return hand_on(std::move(*request));
        if (auto* notification = std::get_if<Notification>(&message))
            return hand_on(std::move(*notification));
        if (auto* response = std::get_if<Response>(&message)) {
            deliver(std::move(*response));
            return true;
        }
        refuse(std::move(std::get<Unreadable>(message)));
        return true;
    }

    bool hand_on(PeerMessage message) {
        return !inbox.message || inbox.message(std::move(message));
    }

    void deliver(Response response) {
        std::optional<async::OneshotSender<Answer>> waiter;
        {
            std::lock_guard lock(mutex);
            waiter = pending.take(response.id);
        }
        if (!waiter) {
            if (inbox.stray_answer)
                inbox.stray_answer(response);
            return;
        }
        if (auto* error = std::get_if<RpcError>(&response.outcome))
            waiter->send(fail(Failure::from_peer(std::move(*error))));
        else
            waiter->send(std::move(std::get<Json>(response.outcome)));
    }

    // A line that cannot be read: a request of the peer gets a parse error, so that it does not
    // wait for ever; an answer fails the request of ours that waits for it.
    void refuse(Unreadable line) {
        if (!line.id)
            return;
        if (line.names_a_method) {
            post(answer_line(*line.id, RpcError{kParseError, kParseErrorMessage, std::nullopt}));
            return;
        }
        std::optional<async::OneshotSender<Answer>> waiter;
        {
            std::lock_guard lock(mutex);
            waiter = pending.take(*line.id);
        }
        if (waiter)
            waiter->send(fail(Failure::of(Failure::Kind::Unreadable, std::move(line.description))));
    }

    void fail_waiting(std::uint64_t number, Failure failure) {
        std::optional<async::OneshotSender<Answer>> waiter;
        {
            std::lock_guard lock(mutex);
            waiter = pending.take(number);
        }
        if (waiter)
            waiter->send(fail(std::move(failure)));
    }

    void close(std::optional<std::string> reason) {
        std::vector<async::OneshotSender<Answer>> waiters;
        std::deque<Outgoing> unwritten;
        Failure failure;
        {
            std::lock_guard lock(mutex);
            if (cancelled)
                return;
            cancelled = Failure::of(Failure::Kind::Cancelled, reason.value_or(""));
            failure = *cancelled;
            waiters = pending.take_all();
            unwritten.swap(queue);
        }
        for (auto& waiter : waiters)
            waiter.send(fail(failure));
        unwritten.clear();
        asio::post(io, [self = shared_from_this()] {
            boost::system::error_code ignored;
            self->reader.close(ignored);
            self->writer.close(ignored);
        });
    }
};

}  // namespace detail

awaitable<void> wait_until(async::Notify& changed, std::function<bool()> holds,
                           std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
        const auto left = give_up - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            co_return;
        auto woken = co_await async::with_timeout(changed.notified(), left);
        (void)woken;
    }
}

PendingCall::PendingCall(std::shared_ptr<detail::ConnectionState> state, std::uint64_t number,
                         async::OneshotReceiver<Result<Json, Failure>> answer)
    : state_(std::move(state)), number_(number), answer_(std::move(answer)) {}

PendingCall::PendingCall(PendingCall&& other) noexcept
    : state_(std::move(other.state_)),
      number_(other.number_),
      answer_(std::move(other.answer_)),
      settled_(std::exchange(other.settled_, true)),
      untold_(other.untold_) {}

PendingCall::~PendingCall() {
    if (settled_ || !state_)
        return;
    std::optional<async::OneshotSender<detail::Answer>> waiter;
    bool live = false;
    {
        std::lock_guard lock(state_->mutex);
        waiter = state_->pending.take(number_);
        live = !state_->end_failure(lock);
    }
    if (waiter && live && !untold_ && state_->options.given_up_line)
        state_->post(state_->options.given_up_line(number_));
}

awaitable<Result<Json, Failure>> PendingCall::answer() {
    auto state = state_;
    auto got = co_await answer_.receive();
    settled_ = true;
    if (!got) {  // cannot happen while the connection sends every waiter its outcome
        std::lock_guard lock(state->mutex);
        co_return fail(state->end_failure(lock).value_or(Failure::of(Failure::Kind::Closed)));
    }
    co_return std::move(*got);
}

Connection::Connection(const asio::any_io_executor& executor, base::UniqueFd from_peer,
                       base::UniqueFd to_peer, ConnectionOptions options, Inbox inbox)
    : state_(std::make_shared<detail::ConnectionState>(executor, std::move(from_peer),
                                                       std::move(to_peer), std::move(options),
                                                       std::move(inbox))) {}

void Connection::start() {
    auto running = async::oneshot<bool>();
    reader_end_.emplace(std::move(running.receiver));
    async::spawn_detached(state_->io,
                          detail::ConnectionState::read_peer(state_, std::move(running.sender)));
}

Connection::~Connection() {
    close();
}

awaitable<Result<PendingCall, Failure>> Connection::send_request(std::string method,
                                                                 std::optional<Json> params) {
    auto state = state_;
    auto answer = async::oneshot<detail::Answer>();
    std::uint64_t number = 0;
    {
        std::lock_guard lock(state->mutex);
        if (auto ended = state->end_failure(lock))
            co_return fail(std::move(*ended));
        if (state->write_error)
            co_return fail(*state->write_error);
        number = state->pending.add(std::move(answer.sender));
    }
    PendingCall call(state, number, std::move(answer.receiver));
    auto failed = co_await state->write(request_line(number, method, params));
    if (failed) {
        state->fail_waiting(number, *failed);  // unwritten: nothing to tell the peer
        co_return fail(std::move(*failed));
    }
    co_return std::move(call);
}

awaitable<Result<Json, Failure>> Connection::request(std::string method,
                                                     std::optional<Json> params) {
    auto sent = co_await send_request(std::move(method), std::move(params));
    if (!sent)
        co_return fail(std::move(sent).error());
    auto answer = co_await sent->answer();
    co_return answer;
}

awaitable<Result<void, Failure>> Connection::notify(std::string method,
                                                    std::optional<Json> params) {
    auto state = state_;
    auto failed = co_await state->write(notification_line(method, params));
    if (failed)
        co_return fail(std::move(*failed));
    co_return Result<void, Failure>();
}

awaitable<Result<void, Failure>> Connection::answer(Json id, Outcome outcome) {
    auto state = state_;
    auto failed = co_await state->write(answer_line(id, outcome));
    if (failed)
        co_return fail(std::move(*failed));
    co_return Result<void, Failure>();
}

void Connection::fail_waiting(std::uint64_t number, Failure failure) {
    state_->fail_waiting(number, std::move(failure));
}

void Connection::end_input() {
    state_->end_input();
}

awaitable<void> Connection::reader_stopped(std::chrono::milliseconds limit) {
    auto state = state_;
    auto stopped = [&state] {
        std::lock_guard lock(state->mutex);
        return state->ended.has_value();
    };
    co_await wait_until(state->reader_done, stopped, limit);
}

void Connection::close(std::optional<std::string> reason) {
    state_->close(std::move(reason));
}

bool Connection::closed_by_us() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled.has_value();
}

bool Connection::reader_ended() const {
    std::lock_guard lock(state_->mutex);
    return state_->ended.has_value() || state_->cancelled.has_value();
}

bool Connection::write_failed() const {
    std::lock_guard lock(state_->mutex);
    return state_->write_error.has_value();
}

std::optional<async::OneshotReceiver<bool>> Connection::take_reader_end() {
    return std::exchange(reader_end_, std::nullopt);
}

}  // namespace vorlane::agent::jsonrpc
