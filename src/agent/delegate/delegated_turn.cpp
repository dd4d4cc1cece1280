#include "agent/delegate/delegated_turn.hpp"

#include "agent/acp/acp_connection.hpp"
#include "agent/acp/delegate_texts.hpp"
#include "agent/acp/start_failures.hpp"
#include "agent/delegate/agent_messages.hpp"
#include "agent/delegate/stop_watch.hpp"
#include "async/notify.hpp"
#include "async/race.hpp"
#include "async/runtime.hpp"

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

// The prompt's progress, reported by the task that writes it and waits for its reply, so that
// the turn's own waits can be raced and cancelled without ever losing either step.
struct PromptExchange {
    std::mutex mutex;
    bool written = false;  // the whole request is on the agent's input
    std::optional<PromptReply> reply;
    async::Notify changed;  // after every change

    void mark_written() {
        {
            std::lock_guard lock(mutex);
            written = true;
        }
        changed.notify_all_and_store();
    }
    void fill(PromptReply outcome) {
        {
            std::lock_guard lock(mutex);
            reply.emplace(std::move(outcome));
        }
        changed.notify_all_and_store();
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

// Which of the turn's sources woke it.
enum class Source { Prompt, Incoming, Stop, GraceOver };

asio::awaitable<Source> tagged(asio::awaitable<void> wait, Source source) {
    co_await std::move(wait);
    co_return source;
}

asio::awaitable<Source> either(asio::awaitable<Source> a, asio::awaitable<Source> b) {
    auto won = co_await async::first_of(std::move(a), std::move(b));
    co_return won.index() == 0 ? std::get<0>(won) : std::get<1>(won);
}

asio::awaitable<void> until(Clock::time_point deadline) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_at(deadline);
    co_await timer.async_wait(asio::use_awaitable);
}

class DelegatedTurn {
  public:
    DelegatedTurn(DelegateSession& session, StopWatch& stop, turnlog::TurnLog& sink,
                  DelegateLimits limits)
        : session_(session), stop_(stop), sink_(sink), limits_(limits) {
        state_.session_id = session.session_id;
        state_.agent = session.agent;
    }

    asio::awaitable<Result<TurnSummary, core::IpcError>> run(json blocks);

  private:
    asio::awaitable<Source> next_source(PromptExchange& exchange);
    asio::awaitable<void> serve(acp::AgentMessage message, bool heed_stop_notice);
    // Sets `stopped_` and the grace deadline; the cancel follows at the top of the wait loop.
    void begin_stopping();
    asio::awaitable<void> cancel_once_written(PromptExchange& exchange);
    void close_open_calls();
    Result<TurnSummary, core::IpcError> result_of(PromptReply reply);
    std::string with_stderr(std::string message) const {
        return acp::append_stderr_tail(std::move(message),
                                       session_.connection->stderr_lines(acp::kQuotedStderrLines));
    }

    DelegateSession& session_;
    StopWatch& stop_;
    turnlog::TurnLog& sink_;
    DelegateLimits limits_;
    DelegatedTurnState state_;
    bool stopped_ = false;                         // the turn began stopping
    std::optional<Clock::time_point> grace_ends_;  // set once, with stopped_
    bool cancel_sent_ = false;                     // session/cancel follows the written prompt
    bool watching_incoming_ = true;                // the queue has not ended
};

asio::awaitable<Source> DelegatedTurn::next_source(PromptExchange& exchange) {
    auto reply = tagged(exchange.changed.notified(), Source::Prompt);
    auto control = grace_ends_ ? tagged(until(*grace_ends_), Source::GraceOver)
                               : tagged(stop_.next_stop(), Source::Stop);
    if (!watching_incoming_) {
        auto woken = co_await either(std::move(reply), std::move(control));
        co_return woken;
    }
    auto incoming = tagged(session_.incoming.ready(), Source::Incoming);
    auto first = either(std::move(reply), std::move(incoming));
    auto woken = co_await either(std::move(first), std::move(control));
    co_return woken;
}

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
    const auto text = stopped_
                          ? std::string(texts::kCallStopped)
                          : fmt::format(fmt::runtime(texts::kCallWithoutResult), state_.agent.name);
    for (const auto& id : state_.call_order) {
        auto call = state_.open_calls.find(id);
        if (call == state_.open_calls.end() || call->second.finished)
            continue;
        call->second.finished = true;
        sink_.emit(ToolCallFinished{
            id, true, text, std::nullopt, {}, elapsed_ms_since(call->second.started)});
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
            return fail(core::IpcError::agent(
                with_stderr(fmt::format(fmt::runtime(texts::kStoppedUnexpectedly), name))));
        if (acp::remote_code(error) == acp::kNotSignedInCode)
            return fail(core::IpcError::agent(
                fmt::format(fmt::runtime(texts::kNotSignedIn), name, state_.agent.sign_in_hint)));
        return fail(core::IpcError::agent(
            fmt::format(fmt::runtime(texts::kReportedError), name, acp::remote_message(error))));
    }
    auto outcome = read_prompt_result(*reply);
    if (outcome.request_limit)
        sink_.emit(AgentNotice{fmt::format(fmt::runtime(texts::kRequestLimitReached), name)});
    return TurnSummary{state_.steps, state_.tool_calls, stopped_ || outcome.cancelled, outcome.stop,
                       outcome.usage};
}

asio::awaitable<Result<TurnSummary, core::IpcError>> DelegatedTurn::run(json blocks) {
    auto exchange = std::make_shared<PromptExchange>();
    json params = {{"prompt", std::move(blocks)}, {"sessionId", state_.session_id}};
    auto executor = co_await asio::this_coro::executor;
    auto prompt = async::spawn_abortable(
        executor, exchange_prompt(session_.connection, std::move(params), exchange));
    // However the turn ends, nobody writes or waits for the prompt after it.
    struct AbortOnExit {
        async::TaskHandle& task;
        ~AbortOnExit() { task.abort(); }
    } abort_on_exit{prompt};

    // A stop before the prompt is written starts the grace at once, which then bounds the write
    // too (an agent that does not read its input); the cancel goes out once the prompt is whole.
    std::optional<PromptReply> reply;
    for (;;) {
        reply = exchange->take();
        if (reply)
            break;
        if (!stopped_ && stop_.stopped())
            begin_stopping();
        co_await cancel_once_written(*exchange);
        if (grace_ends_ && Clock::now() >= *grace_ends_)
            break;
        const auto source = co_await next_source(*exchange);
        if (source == Source::Incoming) {
            auto message = session_.incoming.try_pop();
            if (message)
                co_await serve(std::move(*message), true);
            else if (session_.incoming.ended())
                watching_incoming_ = false;
        }
    }
    prompt.abort();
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
                                                                        StopWatch& stop,
                                                                        turnlog::TurnLog& sink,
                                                                        DelegateLimits limits) {
    auto blocks = prompt_blocks(session, text);
    session.prompted = true;
    DelegatedTurn turn(session, stop, sink, limits);
    auto outcome = co_await turn.run(std::move(blocks));
    co_return outcome;
}

}  // namespace vorlane::agent::delegate
