#include "agent/delegate/delegated_turn.hpp"

#include "agent/acp/acp_connection.hpp"
#include "agent/acp/delegate_texts.hpp"
#include "agent/acp/start_failures.hpp"
#include "agent/delegate/agent_messages.hpp"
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

// The prompt's reply, filled by the task that waits for it, so that the turn's own waits can be
// raced and cancelled without ever losing it.
struct PromptSlot {
    std::mutex mutex;
    std::optional<PromptReply> reply;
    async::Notify filled;

    void fill(PromptReply outcome) {
        {
            std::lock_guard lock(mutex);
            reply.emplace(std::move(outcome));
        }
        filled.notify_all_and_store();
    }
    std::optional<PromptReply> take() {
        std::lock_guard lock(mutex);
        return std::exchange(reply, std::nullopt);
    }
};

asio::awaitable<void> await_prompt(acp::PendingReply pending, std::shared_ptr<PromptSlot> slot) {
    auto waiting = pending.get();
    auto outcome = co_await std::move(waiting);
    slot->fill(std::move(outcome));
}

// Which of the turn's sources woke it.
enum class Source { Reply, Incoming, Stop, GraceOver };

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
    DelegatedTurn(DelegateSession& session, StopSignal stop, DelegateEventSink sink,
                  DelegateLimits limits)
        : session_(session), stop_(stop), sink_(std::move(sink)), limits_(limits) {
        state_.session_id = session.session_id;
        state_.agent = session.agent;
    }

    asio::awaitable<Result<DelegatedTurnSummary, core::IpcError>> run(json blocks);

  private:
    asio::awaitable<Source> next_source(PromptSlot& slot);
    asio::awaitable<void> serve(acp::AgentMessage message, bool heed_stop_notice);
    asio::awaitable<void> begin_stopping();
    void close_open_calls();
    Result<DelegatedTurnSummary, core::IpcError> result_of(PromptReply reply);
    std::string with_stderr(std::string message) const {
        return acp::append_stderr_tail(std::move(message),
                                       session_.connection->stderr_lines(acp::kQuotedStderrLines));
    }

    DelegateSession& session_;
    StopSignal stop_;
    DelegateEventSink sink_;
    DelegateLimits limits_;
    DelegatedTurnState state_;
    bool stopped_ = false;                         // the turn began stopping
    std::optional<Clock::time_point> grace_ends_;  // set once, with stopped_
    bool watching_incoming_ = true;                // the queue has not ended
};

asio::awaitable<Source> DelegatedTurn::next_source(PromptSlot& slot) {
    auto reply = tagged(slot.filled.notified(), Source::Reply);
    auto control = grace_ends_ ? tagged(until(*grace_ends_), Source::GraceOver)
                               : tagged(stop_.wake.notified(), Source::Stop);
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
        sink_(Notice{*std::exchange(state_.stop_notice, std::nullopt)});
        co_await begin_stopping();
    }
}

asio::awaitable<void> DelegatedTurn::begin_stopping() {
    stopped_ = true;
    grace_ends_ = Clock::now() + limits_.grace;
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
        sink_(
            ToolCallFinished{id, true, text, std::nullopt, elapsed_ms_since(call->second.started)});
    }
}

Result<DelegatedTurnSummary, core::IpcError> DelegatedTurn::result_of(PromptReply reply) {
    const auto& name = state_.agent.name;
    if (!reply) {
        const auto& error = reply.error();
        if (error.kind == acp::AcpError::Kind::Closed) {
            session_.ended = true;
            return fail(core::IpcError::agent(
                with_stderr(fmt::format(fmt::runtime(texts::kStoppedUnexpectedly), name))));
        }
        if (error.code == acp::kNotSignedInCode)
            return fail(core::IpcError::agent(
                fmt::format(fmt::runtime(texts::kNotSignedIn), name, state_.agent.sign_in_hint)));
        return fail(core::IpcError::agent(
            fmt::format(fmt::runtime(texts::kReportedError), name, error.message)));
    }
    auto outcome = read_prompt_result(*reply);
    if (outcome.request_limit)
        sink_(Notice{fmt::format(fmt::runtime(texts::kRequestLimitReached), name)});
    return DelegatedTurnSummary{outcome.usage, outcome.stop, state_.steps, state_.tool_calls,
                                stopped_ || outcome.cancelled};
}

asio::awaitable<Result<DelegatedTurnSummary, core::IpcError>> DelegatedTurn::run(json blocks) {
    auto slot = std::make_shared<PromptSlot>();
    json params = {{"prompt", std::move(blocks)}, {"sessionId", state_.session_id}};
    // The prompt is written before anything else the turn writes, a cancel included.
    // A stop that came first sends nothing; one while the agent does not read its input gives
    // up the write and, with a line perhaps half written, the session.
    if (stop_.stopped)
        co_return DelegatedTurnSummary{{}, {}, 0, 0, true};
    auto sending = session_.connection->send_request("session/prompt", std::move(params));
    auto written = co_await async::first_of(std::move(sending), stop_.wake.notified());
    if (written.index() == 1) {
        session_.ended = true;
        co_return DelegatedTurnSummary{{}, {}, 0, 0, true};
    }
    auto sent = std::move(std::get<0>(written));
    async::TaskHandle prompt;
    if (sent) {
        auto executor = co_await asio::this_coro::executor;
        prompt = async::spawn_abortable(executor, await_prompt(std::move(*sent), slot));
    } else {
        slot->fill(fail(std::move(sent).error()));
    }
    // However the turn ends, nobody waits for the prompt's reply after it.
    struct AbortOnExit {
        async::TaskHandle& task;
        ~AbortOnExit() { task.abort(); }
    } abort_on_exit{prompt};

    std::optional<PromptReply> reply;
    for (;;) {
        reply = slot->take();
        if (reply)
            break;
        if (!stopped_ && stop_.stopped) {
            co_await begin_stopping();
            continue;
        }
        if (grace_ends_ && Clock::now() >= *grace_ends_)
            break;
        const auto source = co_await next_source(*slot);
        if (source == Source::Incoming) {
            auto message = session_.incoming.try_pop();
            if (message)
                co_await serve(std::move(*message), true);
            else if (session_.incoming.ended())
                watching_incoming_ = false;
        } else if (source == Source::Stop && !stopped_) {
            co_await begin_stopping();
        }
    }
    prompt.abort();
    while (auto message = session_.incoming.try_pop())
        co_await serve(std::move(*message), false);
    close_open_calls();

    if (!reply) {
        session_.ended = true;
        co_return DelegatedTurnSummary{{}, {}, state_.steps, state_.tool_calls, true};
    }
    if (!*reply && reply->error().kind == acp::AcpError::Kind::Closed)
        co_await session_.connection->settle(limits_.exit_settle);
    co_return result_of(std::move(*reply));
}

}  // namespace

asio::awaitable<Result<DelegatedTurnSummary, core::IpcError>> run_delegated_turn(
    DelegateSession& session, std::string text, StopSignal stop, DelegateEventSink sink,
    DelegateLimits limits, std::string_view display_rules) {
    auto blocks = prompt_blocks(session, text, display_rules);
    session.prompted = true;
    DelegatedTurn turn(session, stop, std::move(sink), limits);
    auto outcome = co_await turn.run(std::move(blocks));
    co_return outcome;
}

}  // namespace vorlane::agent::delegate
