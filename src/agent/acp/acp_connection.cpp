/*
 * Ties an agent's process, its standard-error tail and a JSON-RPC connection into one shared
 * object. Connecting makes a message queue, moves the process's streams into the connection and
 * only then starts the reader, which pushes the agent's own messages into the queue whose
 * receiving end the caller gets. Outgoing requests and notifications are handed to that
 * connection, and their failures pass through one translation, so a failed write and a released
 * connection both look Closed to the caller. The coroutines hold a reference to the shared object
 * while they wait.
 */
#include "agent/acp/acp_connection.hpp"

#include "agent/acp/delegate_texts.hpp"

namespace vorlane::agent::acp {

namespace texts = delegate::texts;

namespace asio = boost::asio;
using nlohmann::json;
using Kind = AcpError::Kind;

namespace {

// The ACP connection knows one way of ending, Closed: a write that failed and a connection that
// was released count as that too.
AcpError as_acp(AcpError error) {
    if (error.kind == Kind::Send || error.kind == Kind::Cancelled)
        return AcpError::of(Kind::Closed);
    return error;
}

template <typename T>
Result<T, AcpError> as_acp(Result<T, AcpError> outcome) {
    // A success passes through untouched, whatever its value type; only the error is moved out and
    // translated.
    if (!outcome)
        return fail(as_acp(std::move(outcome).error()));
    return outcome;
}

jsonrpc::ConnectionOptions options() {
    return {{AcpConnection::kLineCap, jsonrpc::Utf8Policy::Refuse}, 1, {}};
}

// Hands the agent's messages to the queue; releases the queue's sending end when the reader
// stops, so that the receiver sees the end once it has taken what is in it.
jsonrpc::Inbox inbox(MessageSender queue, const asio::any_io_executor& executor) {
    // The callbacks share one sender through the pointer. Resetting the optional therefore
    // releases the sender for all of them at once, even while the connection still holds the
    // callbacks themselves.
    auto sender = std::make_shared<std::optional<MessageSender>>(std::move(queue));
    return {[sender](AgentMessage message) { return (*sender)->push(std::move(message)); },
            {},
            [sender] { sender->reset(); },
            [sender, executor] {
                // The sender may already have been reset by the callback above, and then there is
                // nothing left to announce.
                if (*sender)
                    (*sender)->announce(executor);
            }};
}

}  // namespace

std::int64_t remote_code(const AcpError& error) {
    // A result of 0 is ambiguous: the agent may have sent 0 itself, or the error may not be a
    // remote one at all.
    return error.remote ? error.remote->code : 0;
}

std::string remote_message(const AcpError& error) {
    if (error.remote && error.remote->message)
        return *error.remote->message;
    return std::string(texts::kErrorWithoutMessage);
}

// Moves the members out of the caller's `agent`, which must not be used for its streams, log or
// process afterwards.
AcpConnection::AcpConnection(const asio::any_io_executor& executor, platform::PipedChild& agent,
                             MessageSender queue)
    : child_(std::move(agent.child)),
      stderr_tail_(std::move(agent.log)),
      connection_(executor, std::move(agent.output), std::move(agent.input), options(),
                  inbox(std::move(queue), executor)) {}

AcpConnection::Opened AcpConnection::connect(const asio::any_io_executor& executor,
                                             platform::PipedChild agent) {
    auto [sender, receiver] = message_queue();
    auto connection = std::make_shared<AcpConnection>(executor, agent, std::move(sender));
    // Started only once the shared pointer owns the object, so the reader does not run on a
    // half-built connection.
    connection->connection_.start();
    return {std::move(connection), std::move(receiver)};
}

asio::awaitable<Result<PendingReply, AcpError>> AcpConnection::send_request(std::string method,
                                                                            json params) {
    // The body first runs when the awaitable is awaited, so the caller must still hold a reference
    // at that point; from here on `self` keeps the connection alive across the suspension.
    auto self = shared_from_this();
    auto sent = co_await connection_.send_request(std::move(method), std::move(params));
    if (!sent)
        co_return fail(as_acp(std::move(sent).error()));
    // The reference moves into the pending reply, so the connection outlives the caller's own
    // reference until the reply is dropped.
    co_return PendingReply(std::move(self), std::move(*sent));
}

// Uses the members of this object across the suspension, so the PendingReply must stay alive until
// the await is over.
asio::awaitable<Result<json, AcpError>> PendingReply::get() {
    auto reply = co_await call_.answer();
    co_return as_acp(std::move(reply));
}

asio::awaitable<Result<json, AcpError>> AcpConnection::request(std::string method, json params) {
    auto self = shared_from_this();
    auto reply = co_await connection_.request(std::move(method), std::move(params));
    co_return as_acp(std::move(reply));
}

asio::awaitable<Result<void, AcpError>> AcpConnection::notify(std::string method, json params) {
    auto self = shared_from_this();
    auto written = co_await connection_.notify(std::move(method), std::move(params));
    co_return as_acp(std::move(written));
}

asio::awaitable<void> AcpConnection::respond(json id, AcpReply reply) {
    auto self = shared_from_this();
    jsonrpc::Outcome outcome;
    if (auto* result = std::get_if<AcpReply::Result>(&reply.outcome)) {
        outcome = std::move(result->value);
    } else {
        auto& error = std::get<AcpReply::Error>(reply.outcome);
        outcome = jsonrpc::RpcError{error.code, std::move(error.message), std::nullopt};
    }
    auto written = co_await connection_.answer(std::move(id), std::move(outcome));
    (void)written;
}

asio::awaitable<void> AcpConnection::settle(std::chrono::milliseconds limit) {
    auto self = shared_from_this();
    // Without a process guard there is nothing to wait for, and the call returns at once.
    if (child_)
        co_await platform::wait_for_end(*child_, limit);
}

bool AcpConnection::is_closed() const {
    return connection_.reader_ended() || connection_.write_failed();
}

std::vector<std::string> AcpConnection::stderr_lines(std::size_t count) const {
    if (!stderr_tail_)
        return {};
    return stderr_tail_->last_lines(count);
}

}  // namespace vorlane::agent::acp
