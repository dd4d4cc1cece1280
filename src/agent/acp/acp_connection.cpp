#include "agent/acp/acp_connection.hpp"

#include "agent/acp/acp_wire.hpp"
#include "async/async_mutex.hpp"
#include "async/oneshot.hpp"
#include "async/race.hpp"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace vorlane::agent::acp {

namespace asio = boost::asio;
using nlohmann::json;

using ReplyOutcome = Result<json, AcpError>;

namespace detail {

// What the connection shares with its reader.
struct ConnectionCore {
    std::mutex pending_mutex;  // held for one insertion, one removal or the final take-out
    std::unordered_map<std::uint64_t, async::OneshotSender<ReplyOutcome>> pending;
    std::atomic<bool> closed{false};
    std::atomic<std::uint64_t> next_id{1};

    // The reader has ended: the connection is closed and every waiting request gets Closed.
    void end() {
        closed = true;
        std::unordered_map<std::uint64_t, async::OneshotSender<ReplyOutcome>> taken;
        {
            std::lock_guard lock(pending_mutex);
            taken.swap(pending);
        }
        for (auto& [id, slot] : taken)
            slot.send(fail(AcpError::closed()));
    }

    void deliver(ReplyLine reply) {
        std::optional<async::OneshotSender<ReplyOutcome>> slot;
        {
            std::lock_guard lock(pending_mutex);
            auto found = pending.find(reply.id);
            if (found == pending.end())
                return;
            slot.emplace(std::move(found->second));
            pending.erase(found);
        }
        if (reply.error)
            slot->send(fail(std::move(*reply.error)));
        else
            slot->send(std::move(reply.result));
    }

    void forget(std::uint64_t id) {
        std::optional<async::OneshotSender<ReplyOutcome>> slot;
        std::lock_guard lock(pending_mutex);
        if (auto found = pending.find(id); found != pending.end()) {
            slot.emplace(std::move(found->second));
            pending.erase(found);
        }
    }
};

struct Writer {
    Writer(const asio::any_io_executor& executor, int fd) : stream(executor, fd) {}
    async::AsyncMutex lock;  // one whole line at a time
    asio::posix::stream_descriptor stream;
};

}  // namespace detail

namespace {

// Routes one line; false when the queue's receiver is gone and reading should stop.
bool route(detail::ConnectionCore& core, MessageSender& queue, std::string_view line) {
    auto incoming = read_line(line);
    if (auto* message = std::get_if<AgentMessage>(&incoming))
        return queue.push(std::move(*message));
    if (auto* reply = std::get_if<ReplyLine>(&incoming))
        core.deliver(std::move(*reply));
    return true;
}

asio::awaitable<void> read_agent_output(std::shared_ptr<detail::ConnectionCore> core,
                                        base::UniqueFd output, MessageSender queue,
                                        std::size_t line_cap) {
    struct EndOnExit {
        detail::ConnectionCore& core;
        ~EndOnExit() { core.end(); }
    } end_on_exit{*core};

    asio::posix::stream_descriptor stream(co_await asio::this_coro::executor, output.release());
    LineFramer framer(line_cap);
    bool queue_open = true;
    const auto sink = [&](std::string_view line) {
        if (queue_open)
            queue_open = route(*core, queue, line);
    };
    std::array<char, 8192> buffer;
    for (;;) {
        boost::system::error_code error;
        const auto got = co_await stream.async_read_some(
            asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
        if (error == asio::error::operation_aborted)
            co_return;
        if (error) {
            if (error == asio::error::eof)
                (void)framer.finish(sink);
            co_return;
        }
        if (framer.feed(std::string_view(buffer.data(), got), sink) || !queue_open)
            co_return;
    }
}

}  // namespace

AcpConnection::AcpConnection(std::shared_ptr<detail::ConnectionCore> core,
                             std::unique_ptr<detail::Writer> writer,
                             std::shared_ptr<core::LogTail> stderr_tail,
                             std::unique_ptr<engine::SupervisedChild> child)
    : core_(std::move(core)),
      writer_(std::move(writer)),
      stderr_tail_(std::move(stderr_tail)),
      child_(std::move(child)) {}

AcpConnection::Opened AcpConnection::connect(const asio::any_io_executor& executor,
                                             engine::McpProcess agent, std::size_t line_cap) {
    auto core = std::make_shared<detail::ConnectionCore>();
    auto [sender, receiver] = message_queue();
    auto writer = std::make_unique<detail::Writer>(executor, agent.input.release());
    std::shared_ptr<AcpConnection> connection(
        new AcpConnection(core, std::move(writer), std::move(agent.log), std::move(agent.child)));
    connection->reader_ = async::spawn_abortable(
        executor, read_agent_output(core, std::move(agent.output), std::move(sender), line_cap));
    return {std::move(connection), std::move(receiver)};
}

AcpConnection::~AcpConnection() {
    reader_.abort();
    writer_.reset();
    child_.reset();
}

asio::awaitable<Result<void, AcpError>> AcpConnection::write_line(std::string line) {
    auto self = shared_from_this();
    if (core_->closed)
        co_return fail(AcpError::closed());
    auto held = co_await writer_->lock.lock();
    boost::system::error_code error;
    co_await asio::async_write(writer_->stream, asio::buffer(line),
                               asio::redirect_error(asio::use_awaitable, error));
    if (error) {
        core_->closed = true;
        co_return fail(AcpError::closed());
    }
    co_return Result<void, AcpError>();
}

asio::awaitable<Result<PendingReply, AcpError>> AcpConnection::send_request(std::string method,
                                                                            json params) {
    auto self = shared_from_this();
    const std::uint64_t id = core_->next_id.fetch_add(1);
    auto slot = async::oneshot<ReplyOutcome>();
    {
        std::lock_guard lock(core_->pending_mutex);
        core_->pending.emplace(id, std::move(slot.sender));
    }
    std::string line = request_line(id, method, params);
    auto written = co_await write_line(std::move(line));
    if (!written) {
        core_->forget(id);
        co_return fail(AcpError::closed());
    }
    co_return PendingReply(std::move(self), std::move(slot.receiver));
}

asio::awaitable<Result<json, AcpError>> PendingReply::get() {
    auto reply = co_await slot_.receive();
    if (!reply)
        co_return fail(AcpError::closed());
    co_return std::move(*reply);
}

asio::awaitable<Result<json, AcpError>> AcpConnection::request(std::string method, json params) {
    auto sending = send_request(std::move(method), std::move(params));
    auto sent = co_await std::move(sending);
    if (!sent)
        co_return fail(std::move(sent).error());
    auto waiting = sent->get();
    auto reply = co_await std::move(waiting);
    co_return reply;
}

asio::awaitable<Result<void, AcpError>> AcpConnection::notify(std::string method, json params) {
    auto self = shared_from_this();
    std::string line = notification_line(method, params);
    auto written = co_await write_line(std::move(line));
    co_return written;
}

asio::awaitable<void> AcpConnection::respond(json id, AcpReply reply) {
    auto self = shared_from_this();
    std::string line = reply_line(id, reply);
    auto written = co_await write_line(std::move(line));
    (void)written;
}

asio::awaitable<void> AcpConnection::settle(std::chrono::milliseconds limit) {
    auto self = shared_from_this();
    if (!child_)
        co_return;
    auto exit = child_->exit();
    auto ended = exit.wait_until(
        [](const std::optional<engine::ExitRecord>& record) { return record.has_value(); });
    auto waited = co_await async::with_timeout(std::move(ended), limit);
    (void)waited;
}

bool AcpConnection::is_closed() const {
    return core_->closed;
}

std::vector<std::string> AcpConnection::stderr_lines(std::size_t count) const {
    if (!stderr_tail_)
        return {};
    return stderr_tail_->last_lines(count);
}

}  // namespace vorlane::agent::acp
