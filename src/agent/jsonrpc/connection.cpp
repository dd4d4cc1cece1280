/*
 * Carries requests, notifications and answers to a peer through a state object shared by the
 * connection, its pending calls and its reader task. A request first registers a waiter under the
 * mutex, then writes its line, then waits on a oneshot channel that an answer, a failure or the
 * closing completes. Whoever removes a waiter from the pending table settles it, so competing
 * endings can't both do so. Coroutines copy the state pointer before suspending, which keeps the
 * state alive if the connection object goes away meanwhile.
 */
#include "agent/jsonrpc/connection.hpp"

#include <vector>

#include <boost/asio/post.hpp>

#include "agent/jsonrpc/detail/connection_state.hpp"
#include "agent/jsonrpc/message_lines.hpp"
#include "async/race.hpp"
#include "async/runtime.hpp"

namespace vorlane::agent::jsonrpc {

namespace asio = boost::asio;
using asio::awaitable;

namespace detail {

ConnectionState::ConnectionState(const asio::any_io_executor& executor, base::UniqueFd from_peer,
                                 base::UniqueFd to_peer, ConnectionOptions options, Inbox inbox)
    : io(asio::make_strand(executor)),
      reader(io, from_peer.release()),
      writer(io, to_peer.release()),
      options(std::move(options)),
      inbox(std::move(inbox)),
      framer(this->options.framing),
      pending(this->options.first_id) {}

void ConnectionState::fail_waiting(std::uint64_t number, Failure failure) {
    // Taking the waiter out decides the race: if an answer or the closing got there first, there
    // is none left and the failure is dropped.
    if (auto waiter = take_waiter(number))
        waiter->send(fail(std::move(failure)));
}

void ConnectionState::close(std::optional<std::string> reason) {
    std::vector<Waiter> waiters;
    std::deque<Outgoing> unwritten;
    Failure failure;
    {
        // Waiters and unwritten lines are only collected under the lock and are completed or
        // destroyed after it is released, so nothing they trigger runs while the mutex is held.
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
    // The streams are closed on the strand they were created with, so this doesn't run at the same
    // time as other handlers there. The captured pointer keeps the state alive until then, even
    // when close comes from the connection's destructor.
    asio::post(io, [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->reader.close(ignored);
        self->writer.close(ignored);
    });
}

}  // namespace detail

awaitable<void> wait_until(async::Notify& changed, std::function<bool()> holds,
                           std::chrono::milliseconds limit) {
    // The deadline is fixed once, so wake-ups don't extend it: with a limit of 500 ms and a
    // wake-up after 200 ms that changes nothing, the next wait gets 300 ms. A condition that
    // already holds returns without waiting, even with a limit of zero.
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
    // Declared outside the locked block so that the waiter is destroyed after the mutex is
    // released.
    std::optional<detail::Waiter> waiter;
    bool live = false;
    {
        std::lock_guard lock(state_->mutex);
        waiter = state_->pending.take(number_);
        live = !state_->end_failure(lock);
    }
    // The peer is told only if this call removed the waiter itself and the connection hasn't
    // ended. A missing waiter means the request already got its outcome.
    if (waiter && live && !untold_ && state_->options.given_up_line)
        state_->post(state_->options.given_up_line(number_));
}

awaitable<Result<Json, Failure>> PendingCall::answer() {
    auto state = state_;
    auto got = co_await answer_.receive();
    // Set only after the wait is over: a caller cancelled during it leaves the call unsettled, and
    // the destructor then gives the request up.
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
    // The receiver is stored before the reader is spawned, so take_reader_end can hand it out
    // however soon the reader ends.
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
        // The end check and the registration share one lock. Otherwise a close between them could
        // empty the table first and leave this waiter without an outcome.
        std::lock_guard lock(state->mutex);
        if (auto ended = state->end_failure(lock))
            co_return fail(std::move(*ended));
        if (state->write_error)
            co_return fail(*state->write_error);
        number = state->pending.add(std::move(answer.sender));
    }
    // Built before the write, so cancelling the coroutine while it writes runs the destructor and
    // removes the waiter.
    PendingCall call(state, number, std::move(answer.receiver));
    auto failed = co_await state->write(request_line(number, method, params));
    if (failed) {
        // This also empties the table entry, so the destructor of `call` finds no waiter and sends
        // no line about giving up. The failure is copied here because it is moved out just below.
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
        // The condition takes the mutex itself and releases it before each wait, so the reader can
        // record its end in the meantime.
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
    // True as soon as the connection is closed from this side, even if the reader task hasn't
    // finished yet; reader_stopped waits for the reader's own end instead.
    return state_->ended.has_value() || state_->cancelled.has_value();
}

bool Connection::write_failed() const {
    std::lock_guard lock(state_->mutex);
    return state_->write_error.has_value();
}

std::optional<async::OneshotReceiver<bool>> Connection::take_reader_end() {
    // The exchange leaves nullopt behind, so one caller gets the receiver. Before start there is
    // nothing to take either.
    return std::exchange(reader_end_, std::nullopt);
}

}  // namespace vorlane::agent::jsonrpc
