/*
 * Runs the client side of an MCP session on one JSON-RPC connection: the handshake, our own
 * requests, and the handler tasks that answer the peer. The work hangs off a shared ClientState:
 * coroutines hold it by shared_ptr while they wait, and the connection's callbacks hold it weakly.
 * Incoming messages enter through the inbox, where requests become tasks and stray answers are
 * checked against a running handshake. One mutex guards the handshake fields and the task
 * bookkeeping, and it is released before the connection is told to fail a request or to close.
 */
#include "agent/mcp/client.hpp"

#include <mutex>

#include <fmt/format.h>

#include "agent/agent_texts.hpp"
#include "agent/jsonrpc/connection.hpp"
#include "agent/jsonrpc/message_lines.hpp"
#include "async/notify.hpp"
#include "async/runtime.hpp"

namespace vorlane::agent::mcp {

namespace asio = boost::asio;
using asio::awaitable;
using Kind = McpFailure::Kind;

namespace detail {

struct ClientState : std::enable_shared_from_this<ClientState> {
    ClientState(const asio::any_io_executor& executor, RequestHandler handler)
        : executor(executor), handler(std::move(handler)) {}

    asio::any_io_executor executor;
    RequestHandler handler;
    std::optional<jsonrpc::Connection> connection;  // set once, before it is started

    std::mutex mutex;          // guards everything below; never held across a wait
    bool handshaking = false;  // initialize waits for its answer
    std::optional<std::uint64_t> handshake_number;  // its number, once written
    std::optional<jsonrpc::Response> stray;         // the first other answer while handshaking
    std::vector<async::TaskHandle> serving;         // handler tasks, aborted at cancellation
    std::size_t answers_owed = 0;                   // handler tasks that have not ended
    async::Notify answered;                         // after each of them ends

    jsonrpc::Inbox inbox() {
        // The state owns the connection that receives these callbacks, so capturing a shared_ptr
        // here would form a cycle and keep both alive.
        std::weak_ptr<ClientState> weak = shared_from_this();
        return {[weak](jsonrpc::PeerMessage message) {
                    auto self = weak.lock();
                    if (!self)
                        return false;
                    // A message of another kind falls through unused, and the callback still
                    // returns true.
                    if (auto* request = std::get_if<jsonrpc::Request>(&message))
                        self->start_serving(std::move(*request));
                    return true;
                },
                [weak](const jsonrpc::Response& response) {
                    if (auto self = weak.lock())
                        self->take_stray(response);
                },
                {},
                {}};
    }

    // While the handshake waits, any other answer breaks it.
    void take_stray(const jsonrpc::Response& response) {
        std::optional<std::uint64_t> number;
        {
            std::lock_guard lock(mutex);
            // Later strays are ignored, so the failure describes the first one.
            if (!handshaking || stray)
                return;
            stray = response;
            number = handshake_number;
        }
        // The number is missing while initialize is still being sent. The stray then stays stored,
        // and initialize() finds it once it knows the number.
        if (number)
            connection->fail_waiting(*number, breach(response, *number));
    }

    static McpFailure breach(const jsonrpc::Response& response, std::uint64_t expected) {
        const auto got = jsonrpc::compact(response.id);
        if (std::holds_alternative<jsonrpc::RpcError>(response.outcome))
            return McpFailure::of(Kind::Unexpected,
                                  fmt::format(texts::kHandshakeUncorrelated, expected, got));
        return McpFailure::of(Kind::Unexpected,
                              fmt::format(texts::kHandshakeIdConflict, expected, got));
    }

    void start_serving(jsonrpc::Request request) {
        // The lock spans both the spawn and the push, so cancel() cannot swap the list in between
        // and miss the new handle.
        std::lock_guard lock(mutex);
        // Pruning at each arrival keeps the list from growing with every request ever served.
        std::erase_if(serving, [](const async::TaskHandle& handle) { return handle.finished(); });
        // Raised here rather than in serve(), so a request whose task has not begun to run already
        // counts for close().
        ++answers_owed;
        serving.push_back(
            async::spawn_abortable(executor, serve(shared_from_this(), std::move(request))));
    }

    // Counts one handler task down when it ends, however it ends.
    struct Owed {
        ClientState& state;
        ~Owed() {
            {
                std::lock_guard lock(state.mutex);
                --state.answers_owed;
            }
            // Notified after the lock is released, because the predicate in close() takes the same
            // mutex.
            state.answered.notify_all_and_store();
        }
    };

    static awaitable<void> serve(std::shared_ptr<ClientState> self, jsonrpc::Request request) {
        // As the first local it is destroyed last, after the write has been tried or the task
        // aborted. The parameter `self` outlives it, which keeps its reference valid.
        Owed owed{*self};
        // Only the params may be moved out: the method is passed by reference and compared again
        // after the write.
        auto answer = co_await self->answer(request.method, std::move(request.params));
        auto written = co_await self->connection->answer(request.id, std::move(answer));
        if (!written && written.error().kind == Kind::Send && request.method == "ping")
            self->break_handshake(written.error());
    }

    awaitable<HandlerAnswer> answer(const std::string& method, Json params) {
        if (!handler)
            co_return jsonrpc::RpcError{jsonrpc::kMethodNotFound, method, std::nullopt};
        co_return co_await handler(method, std::move(params));
    }

    // A pre-init answer could not be written: the handshake cannot succeed any more.
    void break_handshake(McpFailure failure) {
        std::optional<std::uint64_t> number;
        {
            std::lock_guard lock(mutex);
            // The number stays empty outside a handshake and also before initialize() has recorded
            // it; in both cases no request is failed here.
            if (handshaking)
                number = handshake_number;
        }
        if (number)
            connection->fail_waiting(*number, std::move(failure));
    }

    // Clears all three fields together, so that no number or stray is carried over into another
    // handshake.
    void end_handshake() {
        std::lock_guard lock(mutex);
        handshaking = false;
        handshake_number.reset();
        stray.reset();
    }

    void cancel(std::optional<std::string> reason) {
        std::vector<async::TaskHandle> tasks;
        {
            std::lock_guard lock(mutex);
            // The handles are taken out so that aborting runs without the mutex: a task that ends
            // destroys its Owed, which locks it.
            tasks.swap(serving);
        }
        for (auto& task : tasks)
            task.abort();
        connection->close(std::move(reason));
    }
};

}  // namespace detail

namespace {

// The connection gets this function as an option and supplies the request's number. For number 7
// the params hold a requestId of 7 and the fixed reason.
std::string cancelled_line(std::uint64_t number) {
    return jsonrpc::notification_line(
        "notifications/cancelled", Json{{"requestId", number}, {"reason", texts::kMcpAbandoned}});
}

HandshakeFailure at_step(McpFailure failure, HandshakeStep step) {
    return {std::move(failure), step};
}

}  // namespace

awaitable<void> TaskEnd::wait() {
    (void)co_await end_.receive();
}

McpClient::McpClient(const asio::any_io_executor& executor, base::UniqueFd from_peer,
                     base::UniqueFd to_peer, RequestHandler handler, ClientLimits limits)
    : state_(std::make_shared<detail::ClientState>(executor, std::move(handler))) {
    jsonrpc::ConnectionOptions options{
        {limits.max_line_bytes, jsonrpc::Utf8Policy::Replace}, 0, cancelled_line};
    // inbox() calls shared_from_this(), so it can run only once make_shared has finished, not in
    // the constructor of ClientState.
    state_->connection.emplace(executor, std::move(from_peer), std::move(to_peer),
                               std::move(options), state_->inbox());
    // Started only after the optional is filled, because serving a request reaches the connection
    // through the state.
    state_->connection->start();
}

// Coroutines in flight hold their own shared_ptr, so the state may outlive this object; cancelling
// is what ends its work.
McpClient::~McpClient() {
    cancel();
}

void McpClient::cancel(std::optional<std::string> reason) {
    state_->cancel(std::move(reason));
}

bool McpClient::cancelled() const {
    return state_->connection->closed_by_us();
}

bool McpClient::connection_ended() const {
    return state_->connection->reader_ended();
}

std::optional<TaskEnd> McpClient::take_task() {
    auto end = state_->connection->take_reader_end();
    if (!end)
        return std::nullopt;
    return TaskEnd(std::move(*end));
}

awaitable<Result<Json, HandshakeFailure>> McpClient::initialize(Json params) {
    // The local copy keeps the state alive if the client is destroyed during a wait. The other
    // coroutines of this class do the same.
    auto state = state_;
    {
        std::lock_guard lock(state->mutex);
        // Set before sending, so that a stray answer arriving during the write is already noticed.
        state->handshaking = true;
    }
    // Ends the handshake on every return and also when the caller drops the coroutine. It is
    // declared after `state`, so it runs while the state still exists.
    struct EndOnExit {
        detail::ClientState& state;
        ~EndOnExit() { state.end_handshake(); }
    } end_on_exit{*state};

    auto sent = co_await state->connection->send_request("initialize", std::move(params));
    if (!sent)
        co_return fail(at_step(std::move(sent).error(), HandshakeStep::Initialize));
    sent->leave_untold();
    std::optional<jsonrpc::Response> stray;
    {
        // Publishing the number and reading the stray under one lock leaves no gap: an earlier
        // stray is found here, and a later one finds the number in take_stray().
        std::lock_guard lock(state->mutex);
        state->handshake_number = sent->number();
        stray = state->stray;
    }
    if (stray)
        state->connection->fail_waiting(sent->number(),
                                        detail::ClientState::breach(*stray, sent->number()));
    auto answer = co_await sent->answer();
    if (!answer) {
        // Our request was written: a failed write since can only be the answer to a ping.
        const auto step = answer.error().kind == Kind::Send ? HandshakeStep::PingAnswer
                                                            : HandshakeStep::Initialize;
        co_return fail(at_step(std::move(answer).error(), step));
    }
    auto result = std::move(*answer);
    // A non-object gets end() instead of a search. The checks below then run in this order so that
    // `version` is dereferenced only when it was found; an array, a missing version and a numeric
    // one all fail.
    const auto version = result.is_object() ? result.find("protocolVersion") : result.end();
    if (!result.is_object() || version == result.end() || !version->is_string())
        co_return fail(at_step(
            McpFailure::of(Kind::Unexpected,
                           fmt::format(texts::kHandshakeNotResult, jsonrpc::compact(result))),
            HandshakeStep::Initialize));
    auto noted = co_await state->connection->notify("notifications/initialized", std::nullopt);
    if (!noted)
        co_return fail(at_step(std::move(noted).error(), HandshakeStep::Initialized));
    co_return result;
}

awaitable<Result<Json, McpFailure>> McpClient::request(std::string method, Json params) {
    auto state = state_;
    auto answer = co_await state->connection->request(std::move(method), std::move(params));
    co_return answer;
}

awaitable<void> McpClient::close(std::chrono::milliseconds owed, std::chrono::milliseconds exit) {
    auto state = state_;
    auto all_answered = [&state] {
        std::lock_guard lock(state->mutex);
        // The count drops when serve() ends, thus after its attempt to write, so zero means that
        // no answer is still on its way.
        return state->answers_owed == 0;
    };
    co_await jsonrpc::wait_until(state->answered, all_answered, owed);
    state->connection->end_input();
    co_await state->connection->reader_stopped(exit);
    // Runs whether or not the waits above timed out, and aborts the handlers that outlasted
    // `owed`.
    state->cancel(std::nullopt);
}

// These handler tasks enter neither `serving` nor `answers_owed`, so close() does not wait for
// them; their lifetime is tied to this call.
awaitable<std::vector<HandlerAnswer>> McpClient::serve_all(
    std::vector<std::pair<std::string, Json>> requests) {
    struct Running {
        async::OneshotReceiver<HandlerAnswer> answer;
        async::TaskHandle task;
    };
    // Aborts the handlers still running when the caller drops this wait.
    struct AbortOnExit {
        std::vector<Running>& running;
        ~AbortOnExit() {
            for (auto& each : running)
                each.task.abort();
        }
    };
    std::vector<Running> running;
    // Declared after `running`, so it is destroyed first, while the vector it refers to still
    // exists.
    AbortOnExit abort_on_exit{running};
    auto state = state_;
    for (auto& [method, params] : requests) {
        auto channel = async::oneshot<HandlerAnswer>();
        // Captures nothing on purpose of lifetime: parameters are kept in the coroutine frame,
        // while captures would die with the lambda at the end of the iteration.
        auto body = [](std::shared_ptr<detail::ClientState> state, std::string method, Json params,
                       async::OneshotSender<HandlerAnswer> out) -> awaitable<void> {
            auto answer = co_await state->answer(method, std::move(params));
            out.send(std::move(answer));
        };
        // The method is copied, not moved, because the fallback error below still names it.
        auto task = async::spawn_abortable(
            state->executor, body(state, method, std::move(params), std::move(channel.sender)));
        running.push_back({std::move(channel.receiver), std::move(task)});
    }
    std::vector<HandlerAnswer> answers;
    for (std::size_t i = 0; i < running.size(); ++i) {
        // Receiving by index keeps the order of the requests. If the second handler finishes
        // first, its answer waits in its own channel until i is 1.
        auto got = co_await running[i].answer.receive();
        // Nothing arrives when a task ended without sending. An internal error fills the slot, so
        // answers and requests stay paired by index.
        if (got)
            answers.push_back(std::move(*got));
        else
            answers.push_back(
                jsonrpc::RpcError{jsonrpc::kInternalError, requests[i].first, std::nullopt});
    }
    co_return answers;
}

}  // namespace vorlane::agent::mcp
