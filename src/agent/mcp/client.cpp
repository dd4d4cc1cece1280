#include "agent/mcp/client.hpp"

#include <array>
#include <deque>
#include <mutex>

#include <fmt/format.h>
#include <boost/asio/buffer.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "agent/agent_texts.hpp"
#include "agent/mcp/line_framer.hpp"
#include "agent/mcp/router.hpp"
#include "async/runtime.hpp"
#include "base/errno_text.hpp"

namespace vorlane::agent::mcp {

namespace asio = boost::asio;
using asio::awaitable;

namespace detail {

// One line waiting to be written, and who waits to hear how the write went (an error text).
struct Outgoing {
    std::string line;
    std::optional<async::OneshotSender<std::optional<std::string>>> written;
};

struct ClientState : std::enable_shared_from_this<ClientState> {
    ClientState(const asio::any_io_executor& executor, base::UniqueFd from_peer,
                base::UniqueFd to_peer, RequestHandler handler, ClientLimits limits)
        : executor(executor),
          io(asio::make_strand(executor)),
          reader(io, from_peer.release()),
          writer(io, to_peer.release()),
          handler(std::move(handler)),
          framer(limits.max_line_bytes) {}

    asio::any_io_executor executor;
    // The two descriptors are used on this strand only: the reader task, the writer task and
    // the closing at cancellation.
    asio::strand<asio::any_io_executor> io;
    asio::posix::stream_descriptor reader;
    asio::posix::stream_descriptor writer;
    RequestHandler handler;
    LineFramer framer;  // the reader task's alone

    std::mutex mutex;  // guards everything below; never held across a wait
    Router<async::OneshotSender<Answer>> router;
    std::optional<std::optional<std::string>> cancel_reason;  // set once cancelled
    bool ended = false;                                       // the reader has stopped
    std::deque<Outgoing> queue;
    bool writing = false;                    // a writer task is draining the queue
    std::optional<std::string> write_error;  // the first failed write; later ones fail alike
    std::vector<async::TaskHandle> serving;  // handler tasks, aborted at cancellation

    // Why a request that lost its waiter got no answer.
    McpFailure end_failure() {
        std::lock_guard lock(mutex);
        if (cancel_reason)
            return cancelled_failure(*cancel_reason);
        return closed_failure();
    }

    // Queues one line; the write's error text, if it failed.
    awaitable<std::optional<std::string>> send(std::string line) {
        auto written = async::oneshot<std::optional<std::string>>();
        enqueue(std::move(line), std::move(written.sender));
        auto outcome = co_await written.receiver.receive();
        if (!outcome)
            co_return std::optional<std::string>(texts::kMcpClosed);
        co_return std::move(*outcome);
    }

    // Queues one line nobody waits for.
    void post_line(std::string line) { enqueue(std::move(line), std::nullopt); }

    void enqueue(std::string line,
                 std::optional<async::OneshotSender<std::optional<std::string>>> written) {
        std::unique_lock lock(mutex);
        if (write_error || cancel_reason) {
            auto error = write_error.value_or(texts::kMcpClosed);
            lock.unlock();
            if (written)
                written->send(std::move(error));
            return;
        }
        queue.push_back({std::move(line), std::move(written)});
        if (writing)
            return;
        writing = true;
        lock.unlock();
        async::spawn_detached(io, write_queue(shared_from_this()));
    }

    static awaitable<void> write_queue(std::shared_ptr<ClientState> self) {
        for (;;) {
            Outgoing next;
            {
                std::lock_guard lock(self->mutex);
                if (self->queue.empty()) {
                    self->writing = false;
                    co_return;
                }
                next = std::move(self->queue.front());
                self->queue.pop_front();
            }
            boost::system::error_code error;
            co_await asio::async_write(self->writer, asio::buffer(next.line),
                                       asio::redirect_error(asio::use_awaitable, error));
            std::optional<std::string> failure;
            if (error) {
                failure = base::errno_text(error.value());
                std::deque<Outgoing> dropped;
                {
                    std::lock_guard lock(self->mutex);
                    self->write_error = failure;
                    self->writing = false;
                    dropped.swap(self->queue);
                }
                for (auto& item : dropped)
                    if (item.written)
                        item.written->send(failure);
            }
            if (next.written)
                next.written->send(failure);
            if (failure)
                co_return;
        }
    }

    static awaitable<void> read_peer(std::shared_ptr<ClientState> self,
                                     async::OneshotSender<bool> running) {
        std::array<char, 64 * 1024> buffer;
        std::vector<std::string> lines;
        for (;;) {
            boost::system::error_code error;
            const auto got = co_await self->reader.async_read_some(
                asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
            if (error || got == 0)
                break;
            lines.clear();
            self->framer.feed(std::string_view(buffer.data(), got), lines);
            for (auto& line : lines)
                self->take_line(line);
            if (self->framer.overflowed())
                break;
        }
        std::vector<async::OneshotSender<Answer>> waiters;
        {
            std::lock_guard lock(self->mutex);
            self->ended = true;
            waiters = self->router.take_all();
        }
        // Released here, so each waiting request sees its waiter gone and asks end_failure.
        waiters.clear();
        (void)running;
    }

    void take_line(const std::string& line) {
        auto message = parse_line(line);
        if (!message)
            return;  // not JSON: nothing a peer could mean by it
        std::unique_lock lock(mutex);
        auto routed = router.route(classify(std::move(*message)));
        lock.unlock();
        if (auto* delivery = std::get_if<Router<async::OneshotSender<Answer>>::Delivery>(&routed)) {
            delivery->waiter.send(std::move(delivery->answer));
        } else if (auto* request = std::get_if<Request>(&routed)) {
            start_serving(std::move(*request));
        }
    }

    void start_serving(Request request) {
        auto task = async::spawn_abortable(executor, serve(shared_from_this(), std::move(request)));
        std::lock_guard lock(mutex);
        std::erase_if(serving, [](const async::TaskHandle& handle) { return handle.finished(); });
        serving.push_back(std::move(task));
    }

    static awaitable<void> serve(std::shared_ptr<ClientState> self, Request request) {
        auto answer = co_await self->answer(request.method, std::move(request.params));
        auto line = std::holds_alternative<Json>(answer)
                        ? result_line(request.id, std::get<Json>(answer))
                        : error_line(request.id, std::get<RpcError>(answer));
        auto failure = co_await self->send(std::move(line));
        if (failure && request.method == "ping")
            self->break_handshake(
                fmt::format(fmt::runtime(texts::kHandshakeSend), *failure, texts::kSendPingAnswer));
    }

    awaitable<HandlerAnswer> answer(const std::string& method, Json params) {
        if (!handler)
            co_return RpcError{kMethodNotFound, method, std::nullopt};
        co_return co_await handler(method, std::move(params));
    }

    // A pre-init answer could not be written: the handshake cannot succeed any more.
    void break_handshake(std::string text) {
        std::optional<async::OneshotSender<Answer>> waiter;
        {
            std::lock_guard lock(mutex);
            if (auto id = router.handshake_id())
                waiter = router.remove(*id);
        }
        if (waiter)
            waiter->send(HandshakeBroken{std::move(text)});
    }

    void cancel(std::optional<std::string> reason) {
        std::vector<async::OneshotSender<Answer>> waiters;
        std::vector<async::TaskHandle> tasks;
        std::deque<Outgoing> unsent;
        {
            std::lock_guard lock(mutex);
            if (cancel_reason)
                return;
            cancel_reason = std::move(reason);
            waiters = router.take_all();
            tasks.swap(serving);
            unsent.swap(queue);
        }
        waiters.clear();
        for (auto& task : tasks)
            task.abort();
        unsent.clear();
        asio::post(io, [self = shared_from_this()] {
            boost::system::error_code ignored;
            self->reader.close(ignored);
            self->writer.close(ignored);
        });
    }
};

// Takes a pending request out of the router when its caller drops it, and tells the peer.
class PendingRequest {
  public:
    PendingRequest(std::shared_ptr<ClientState> state, std::uint64_t id, bool tell_peer)
        : state_(std::move(state)), id_(id), tell_peer_(tell_peer) {}
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    ~PendingRequest() {
        if (settled_)
            return;
        std::optional<async::OneshotSender<Answer>> waiter;
        bool live = false;
        {
            std::lock_guard lock(state_->mutex);
            waiter = state_->router.remove(id_);
            live = !state_->ended && !state_->cancel_reason;
        }
        if (waiter && live && tell_peer_) {
            const Json params{{"requestId", id_}, {"reason", texts::kMcpAbandoned}};
            state_->post_line(notification_line("notifications/cancelled", &params));
        }
    }
    // The request ended on its own; nothing to undo.
    void settle() { settled_ = true; }
    // The request will not be answered; forget it without telling the peer.
    void forget() {
        std::lock_guard lock(state_->mutex);
        (void)state_->router.remove(id_);
        settled_ = true;
    }

  private:
    std::shared_ptr<ClientState> state_;
    std::uint64_t id_;
    bool tell_peer_;
    bool settled_ = false;
};

}  // namespace detail

awaitable<void> TaskEnd::wait() {
    (void)co_await end_.receive();
}

McpClient::McpClient(const asio::any_io_executor& executor, base::UniqueFd from_peer,
                     base::UniqueFd to_peer, RequestHandler handler, ClientLimits limits)
    : state_(std::make_shared<detail::ClientState>(
          executor, std::move(from_peer), std::move(to_peer), std::move(handler), limits)) {
    auto running = async::oneshot<bool>();
    task_.emplace(std::move(running.receiver));
    async::spawn_detached(state_->io,
                          detail::ClientState::read_peer(state_, std::move(running.sender)));
}

McpClient::~McpClient() {
    cancel();
}

void McpClient::cancel(std::optional<std::string> reason) {
    state_->cancel(std::move(reason));
}

bool McpClient::cancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancel_reason.has_value();
}

bool McpClient::connection_ended() const {
    std::lock_guard lock(state_->mutex);
    return state_->ended;
}

std::optional<TaskEnd> McpClient::take_task() {
    return std::exchange(task_, std::nullopt);
}

awaitable<Result<Json, std::string>> McpClient::initialize(Json params) {
    auto state = state_;
    auto answer = async::oneshot<Answer>();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(state->mutex);
        if (state->cancel_reason)
            co_return fail(std::string(texts::kHandshakeCancelled));
        if (state->ended)
            co_return fail(
                fmt::format(fmt::runtime(texts::kHandshakeClosed), texts::kHandshakeAwaited));
        id = state->router.add_handshake(std::move(answer.sender));
    }
    detail::PendingRequest pending(state, id, false);
    auto failed_send = co_await state->send(request_line(id, "initialize", &params));
    if (failed_send) {
        pending.forget();
        co_return fail(
            fmt::format(fmt::runtime(texts::kHandshakeSend), *failed_send, texts::kSendInitialize));
    }
    auto received = co_await answer.receiver.receive();
    pending.settle();
    if (!received) {
        if (cancelled())
            co_return fail(std::string(texts::kHandshakeCancelled));
        co_return fail(
            fmt::format(fmt::runtime(texts::kHandshakeClosed), texts::kHandshakeAwaited));
    }
    if (auto* broken = std::get_if<HandshakeBroken>(&*received))
        co_return fail(std::move(broken->text));
    if (auto* error = std::get_if<RpcError>(&*received))
        co_return fail(
            fmt::format(fmt::runtime(texts::kHandshakeRpcError), rpc_error_text(*error)));
    auto result = std::move(std::get<Json>(*received));
    const auto version = result.is_object() ? result.find("protocolVersion") : result.end();
    if (!result.is_object() || version == result.end() || !version->is_string())
        co_return fail(fmt::format(fmt::runtime(texts::kHandshakeNotResult), compact(result)));
    auto failed_notice =
        co_await state->send(notification_line("notifications/initialized", nullptr));
    if (failed_notice)
        co_return fail(fmt::format(fmt::runtime(texts::kHandshakeSend), *failed_notice,
                                   texts::kSendInitialized));
    co_return result;
}

awaitable<Result<Json, McpFailure>> McpClient::request(std::string method, Json params) {
    auto state = state_;
    auto answer = async::oneshot<Answer>();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(state->mutex);
        if (state->cancel_reason)
            co_return fail(cancelled_failure(*state->cancel_reason));
        if (state->ended)
            co_return fail(closed_failure());
        id = state->router.add(std::move(answer.sender));
    }
    detail::PendingRequest pending(state, id, true);
    auto failed_send = co_await state->send(request_line(id, method, &params));
    if (failed_send) {
        pending.forget();
        if (cancelled())
            co_return fail(state->end_failure());
        co_return fail(send_failure(*failed_send));
    }
    auto received = co_await answer.receiver.receive();
    pending.settle();
    if (!received)
        co_return fail(state->end_failure());
    if (auto* error = std::get_if<RpcError>(&*received))
        co_return fail(rpc_failure(*error));
    if (std::holds_alternative<HandshakeBroken>(*received))
        co_return fail(unexpected_failure());
    co_return std::move(std::get<Json>(*received));
}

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
    AbortOnExit abort_on_exit{running};
    auto state = state_;
    for (auto& [method, params] : requests) {
        auto channel = async::oneshot<HandlerAnswer>();
        auto body = [](std::shared_ptr<detail::ClientState> state, std::string method, Json params,
                       async::OneshotSender<HandlerAnswer> out) -> awaitable<void> {
            auto answer = co_await state->answer(method, std::move(params));
            out.send(std::move(answer));
        };
        auto task = async::spawn_abortable(
            state->executor, body(state, method, std::move(params), std::move(channel.sender)));
        running.push_back({std::move(channel.receiver), std::move(task)});
    }
    std::vector<HandlerAnswer> answers;
    for (std::size_t i = 0; i < running.size(); ++i) {
        auto got = co_await running[i].answer.receive();
        if (got)
            answers.push_back(std::move(*got));
        else
            answers.push_back(RpcError{-32603, requests[i].first, std::nullopt});
    }
    co_return answers;
}

}  // namespace vorlane::agent::mcp
