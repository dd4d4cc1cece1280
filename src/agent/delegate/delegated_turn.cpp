#include "agent/delegate/delegated_turn.hpp"

#include "agent/acp/acp_connection.hpp"
#include "agent/acp/delegate_texts.hpp"
#include "agent/acp/start_failures.hpp"
#include "agent/agent_texts.hpp"
#include "agent/delegate/agent_messages.hpp"
#include "async/event.hpp"
#include "async/runtime.hpp"
#include "core/elapsed.hpp"

#include <fmt/format.h>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <mutex>

namespace vorlane::agent::delegate {

namespace asio = boost::asio;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using PromptReply = Result<json, acp::AcpError>;

namespace {

// The prompt's progress, reported by the task that writes it and waits for its reply. Each
// change rings the turn's doorbell after the mutex is released.
struct PromptExchange {
    explicit PromptExchange(std::shared_ptr<async::Event> bell) : doorbell(std::move(bell)) {}

    std::mutex mutex;
    bool written = false;  // the whole request is on the agent's input
    std::optional<PromptReply> reply;
    std::shared_ptr<async::Event> doorbell;

    void mark_written() {
        {
            std::lock_guard lock(mutex);
            written = true;
        }
        doorbell->set();
    }
    void fill(PromptReply outcome) {
        {
            std::lock_guard lock(mutex);
            reply.emplace(std::move(outcome));
        }
        doorbell->set();
    }
    bool is_written() {
        std::lock_guard lock(mutex);
        return written;
    }
    std::optional<PromptReply> take() {
        std::lock_guard lock(mutex);
        return std::exchange(reply, std::nullopt);
    }
};

// Writes the prompt, then waits for its reply. A stop never cuts the write short: the turn
// decides when to give up on it.
asio::awaitable<void> exchange_prompt(std::shared_ptr<acp::AcpConnection> connection, json params,
                                      std::shared_ptr<PromptExchange> exchange) {
    auto sending = connection->send_request("session/prompt", std::move(params));
    auto sent = co_await std::move(sending);
    if (!sent) {
        exchange->fill(fail(std::move(sent).error()));
        co_return;
    }
    exchange->mark_written();
    auto waiting = sent->get();
    auto outcome = co_await std::move(waiting);
    exchange->fill(std::move(outcome));
}

// Rings `doorbell` once `wait` has ended.
asio::awaitable<void> ring_after(asio::awaitable<void> wait,
                                 std::shared_ptr<async::Event> doorbell) {
    co_await std::move(wait);
    doorbell->set();
}

asio::awaitable<void> until(Clock::time_point deadline) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_at(deadline);
    co_await timer.async_wait(asio::use_awaitable);
}

// Aborts the tasks a turn started, however the turn ends: nobody writes or waits for its prompt,
// or rings its doorbell, after it.
class TurnTasks {
  public:
    explicit TurnTasks(asio::any_io_executor executor) : executor_(std::move(executor)) {}
    ~TurnTasks() {
        for (const auto& task : tasks_)
            task.abort();
    }
    TurnTasks(const TurnTasks&) = delete;
    TurnTasks& operator=(const TurnTasks&) = delete;

    void start(asio::awaitable<void> task) {
        tasks_.push_back(async::spawn_abortable(executor_, std::move(task)));
    }

  private:
    asio::any_io_executor executor_;
    std::vector<async::TaskHandle> tasks_;
};

class DelegatedTurn {
  public:
    DelegatedTurn(DelegateSession& session, async::StopToken stop, turnlog::TurnLog& sink,
                  DelegateLimits limits)
        : session_(session), stop_(std::move(stop)), sink_(sink), limits_(limits) {
        state_.session_id = session.session_id;
        state_.agent = session.agent;
    }

    asio::awaitable<Result<TurnSummary, core::IpcError>> run(json blocks);

  private:
    asio::awaitable<void> serve(acp::AgentMessage message, bool heed_stop_notice);
    // Sets `stopped_` and the grace deadline, and has the deadline ring the doorbell; the cancel
    // follows at the top of the wait loop.
    void begin_stopping();
    asio::awaitable<void> cancel_once_written(PromptExchange& exchange);
    void close_open_calls();
    Result<TurnSummary, core::IpcError> result_of(PromptReply reply);
    std::string with_stderr(std::string message) const {
        return acp::append_stderr_tail(std::move(message),
                                       session_.connection->stderr_lines(acp::kQuotedStderrLines));
    }

    DelegateSession& session_;
    async::StopToken stop_;
    turnlog::TurnLog& sink_;
    DelegateLimits limits_;
    DelegatedTurnState state_;
    bool stopped_ = false;                         // the turn began stopping
    std::optional<Clock::time_point> grace_ends_;  // set once, with stopped_
    bool cancel_sent_ = false;                     // session/cancel follows the written prompt
    std::optional<TurnTasks> tasks_;               // while the turn waits
};

asio::awaitable<void> DelegatedTurn::serve(acp::AgentMessage message, bool heed_stop_notice) {
    auto reply = handle_agent_message(state_, std::move(message), sink_);
    if (reply) {
        auto respond = session_.connection->respond(std::move(reply->id), std::move(reply->reply));
        co_await std::move(respond);
    }
    if (heed_stop_notice && !stopped_ && state_.stop_notice) {
        sink_.emit(AgentNotice{*std::exchange(state_.stop_notice, std::nullopt)});
        begin_stopping();
    }
}

void DelegatedTurn::begin_stopping() {
    stopped_ = true;
    grace_ends_ = Clock::now() + limits_.grace;
    tasks_->start(ring_after(until(*grace_ends_), session_.incoming.doorbell()));
}

asio::awaitable<void> DelegatedTurn::cancel_once_written(PromptExchange& exchange) {
    if (!stopped_ || cancel_sent_ || !exchange.is_written())
        co_return;
    cancel_sent_ = true;
    auto cancel = session_.connection->notify("session/cancel", {{"sessionId", state_.session_id}});
    auto ignored = co_await std::move(cancel);
    (void)ignored;
}

void DelegatedTurn::close_open_calls() {
    const auto text = stopped_ ? std::string(agent::texts::kToolStoppedText)
                               : fmt::format(texts::kCallWithoutResult, state_.agent.name);
    for (const auto& id : state_.call_order) {
        auto call = state_.open_calls.find(id);
        if (call == state_.open_calls.end() || call->second.finished)
            continue;
        call->second.finished = true;
        sink_.emit(ToolCallFinished{
            id, true, text, std::nullopt, {}, core::elapsed_ms_since(call->second.started)});
    }
}

Result<TurnSummary, core::IpcError> DelegatedTurn::result_of(PromptReply reply) {
    const auto& name = state_.agent.name;
    if (!reply) {
        const auto& error = reply.error();
        if (error.kind == acp::AcpError::Kind::Oversized ||
            error.kind == acp::AcpError::Kind::Closed)
            session_.ended = true;
        if (auto exchange = acp::agent_exchange_error(name, error))
            return fail(std::move(*exchange));
        if (error.kind == acp::AcpError::Kind::Closed)
            return fail(
                core::IpcError::agent(with_stderr(fmt::format(texts::kStoppedUnexpectedly, name))));
        if (auto not_signed_in = acp::not_signed_in_error(name, state_.agent.sign_in_hint, error))
            return fail(std::move(*not_signed_in));
        return fail(core::IpcError::agent(
            fmt::format(texts::kReportedError, name, acp::remote_message(error))));
    }
    auto outcome = read_prompt_result(*reply);
    if (outcome.request_limit)
        sink_.emit(AgentNotice{fmt::format(texts::kRequestLimitReached, name)});
    return TurnSummary{state_.steps, state_.tool_calls, stopped_ || outcome.cancelled, outcome.stop,
                       outcome.usage};
}

asio::awaitable<Result<TurnSummary, core::IpcError>> DelegatedTurn::run(json blocks) {
    // One wait serves every source: the prompt's progress, the agent's messages, the stop and
    // the grace deadline all ring the session's doorbell.
    const auto doorbell = session_.incoming.doorbell();
    auto exchange = std::make_shared<PromptExchange>(doorbell);
    json params = {{"prompt", std::move(blocks)}, {"sessionId", state_.session_id}};
    const auto executor = co_await asio::this_coro::executor;
    tasks_.emplace(executor);
    tasks_->start(exchange_prompt(session_.connection, std::move(params), exchange));
    tasks_->start(ring_after(stop_.stopped(), doorbell));

    // A stop before the prompt is written starts the grace at once, which then bounds the write
    // too (an agent that does not read its input); the cancel goes out once the prompt is whole.
    // The doorbell is reset before the sources are looked at, so a ring after the look ends the
    // wait.
    std::optional<PromptReply> reply;
    for (;;) {
        doorbell->reset();
        reply = exchange->take();
        if (reply)
            break;
        if (!stopped_ && stop_.stop_requested())
            begin_stopping();
        co_await cancel_once_written(*exchange);
        if (grace_ends_ && Clock::now() >= *grace_ends_)
            break;
        auto message = session_.incoming.try_pop();
        if (message) {
            co_await serve(std::move(*message), true);
            continue;
        }
        co_await doorbell->wait();
    }
    tasks_.reset();
    while (auto message = session_.incoming.try_pop())
        co_await serve(std::move(*message), false);
    close_open_calls();

    if (!reply) {
        // The grace ran out: the agent may still be working, or a line may be half written.
        session_.ended = true;
        co_return TurnSummary{state_.steps, state_.tool_calls, true, {}, {}};
    }
    if (!*reply && reply->error().kind == acp::AcpError::Kind::Closed)
        co_await session_.connection->settle(limits_.exit_settle);
    co_return result_of(std::move(*reply));
}

}  // namespace

asio::awaitable<Result<TurnSummary, core::IpcError>> run_delegated_turn(DelegateSession& session,
                                                                        std::string text,
                                                                        async::StopToken stop,
                                                                        turnlog::TurnLog& sink,
                                                                        DelegateLimits limits) {
    auto blocks = prompt_blocks(session, text);
    session.prompted = true;
    DelegatedTurn turn(session, std::move(stop), sink, limits);
    auto outcome = co_await turn.run(std::move(blocks));
    co_return outcome;
}

}  // namespace vorlane::agent::delegate
