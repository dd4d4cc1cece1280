// The connection's one reader: the peer's output cut into lines, each line routed.
#include "agent/jsonrpc/detail/connection_state.hpp"

#include <array>
#include <utility>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "agent/jsonrpc/message_lines.hpp"
#include "agent/jsonrpc/message_reader.hpp"

namespace vorlane::agent::jsonrpc::detail {

namespace asio = boost::asio;
using asio::awaitable;

namespace {
// JSON-RPC's own words for a message that could not be parsed.
constexpr const char* kParseErrorMessage = "Parse error";
}  // namespace

awaitable<void> ConnectionState::read_peer(std::shared_ptr<ConnectionState> self,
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
        for (auto& line : lines) {
            if (!self->route(std::move(line))) {
                reading = false;
                break;
            }
        }
        self->catch_up();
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
    (void)running;  // released with this frame: the reader's end
}

bool ConnectionState::route(std::string line) {
    auto message = read_message(line);
    if (auto* request = std::get_if<Request>(&message))
        return hand_on(std::move(*request));
    if (auto* notification = std::get_if<Notification>(&message))
        return hand_on(std::move(*notification));
    if (auto* response = std::get_if<Response>(&message)) {
        // What came before the answer is handed on before the answer wakes anyone.
        catch_up();
        deliver(std::move(*response));
        return true;
    }
    refuse(std::move(std::get<Unreadable>(message)));
    return true;
}

bool ConnectionState::hand_on(PeerMessage message) {
    handed_unannounced = true;
    return !inbox.message || inbox.message(std::move(message));
}

void ConnectionState::catch_up() {
    if (!std::exchange(handed_unannounced, false))
        return;
    if (inbox.caught_up)
        inbox.caught_up();
}

void ConnectionState::deliver(Response response) {
    auto waiter = take_waiter(response.id);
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

// A line that cannot be read: a request of the peer gets a parse error, so that it does not wait
// for ever; an answer fails the request of ours that waits for it.
void ConnectionState::refuse(Unreadable line) {
    if (!line.id)
        return;
    if (line.names_a_method) {
        post(answer_line(*line.id, RpcError{kParseError, kParseErrorMessage, std::nullopt}));
        return;
    }
    if (auto waiter = take_waiter(*line.id))
        waiter->send(fail(Failure::of(Failure::Kind::Unreadable, std::move(line.description))));
}

// The reader has stopped: every waiting request fails, and so will every later one.
void ConnectionState::finish_reading(Failure end) {
    std::vector<Waiter> waiters;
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

}  // namespace vorlane::agent::jsonrpc::detail
