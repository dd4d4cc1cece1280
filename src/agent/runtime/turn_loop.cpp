/*
 * Drives one chat turn. run_turn takes the turn scope and hands over to Turn::run, which chooses
 * an engine session, then alternates model requests with run_tool_calls until an answer, a stop, a
 * failure or the step limit ends the loop. These steps share the conversation reached through the
 * scope (its history and its session slot) and the summary that run returns. The session opening
 * and each model request race against a stop token, while tool calls get the stop signal itself.
 * The session must be chosen first, because run_tool_calls reads the slot without checking it.
 */
#include "agent/runtime/turn_loop.hpp"

#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "agent/agent_texts.hpp"
#include "agent/runtime/system_prompt.hpp"
#include "agent/runtime/tool_step.hpp"
#include "async/join_all.hpp"
#include "async/race.hpp"
#include "core/white_space.hpp"

namespace vorlane::agent::runtime {

namespace {

using backends::AssistantMessage;
using backends::ToolResultsMessage;
using backends::UserMessage;
using core::IpcError;
using turnlog::TurnLog;

using SessionOpening = Result<std::unique_ptr<EngineToolSession>, IpcError>;

// For each tool name, whether its calls may share a group; the first listing of a name decides.
// Looked up by name because a reply may carry thousands of calls against a list as long.
std::unordered_map<std::string_view, bool> shareable_by_name(
    const std::vector<backends::ToolSpec>& tools) {
    // The keys are views of the names in `tools`, so the map must not outlive that vector.
    std::unordered_map<std::string_view, bool> shareable;
    shareable.reserve(tools.size());
    // Comparing with false keeps an unmarked tool from counting as shareable. emplace leaves an
    // existing entry alone, which is what makes the first listing win.
    for (const auto& tool : tools)
        shareable.emplace(tool.name, tool.destructive == false);
    return shareable;
}

// Both steps sit in one awaitable so that choose_session can race the whole opening against a
// single stop.
boost::asio::awaitable<SessionOpening> open_session(AgentRuntime& runtime, core::SafetyMode mode) {
    auto process = co_await runtime.engine_handle()->mcp_process(mode);
    if (!process)
        co_return fail(std::move(process.error()));
    auto opened = co_await open_engine_session(runtime.executor(), std::move(*process),
                                               runtime.approval_state(), runtime.limits().session);
    co_return opened;
}

// Carries no tool calls, so nothing after it in the history has to answer it.
AssistantMessage stopped_message() {
    return AssistantMessage{texts::kStoppedTurn, {}, std::nullopt};
}

// The state of one turn, from its start to its summary.
class Turn {
  public:
    // Holds references only; run_turn's coroutine keeps the scope, backend and sink alive until
    // run has finished.
    Turn(TurnScope& scope, backends::ModelBackend& backend, TurnLog& sink, core::SafetyMode mode)
        : scope_(scope), backend_(backend), sink_(sink), mode_(mode) {}

    boost::asio::awaitable<Result<TurnSummary, IpcError>> run(std::string text);

  private:
    // Reuses the held session or opens one; false when the operator stopped the opening.
    boost::asio::awaitable<Result<bool, IpcError>> choose_session();
    boost::asio::awaitable<Result<void, IpcError>> run_tool_calls(
        const std::vector<backends::ToolCall>& calls);

    TurnScope& scope_;
    backends::ModelBackend& backend_;
    TurnLog& sink_;
    core::SafetyMode mode_;
    TurnSummary summary_;
};

boost::asio::awaitable<Result<bool, IpcError>> Turn::choose_session() {
    auto& slot = scope_.conversation().engine_session;
    // A session opened for another safety mode is not reused, nor is one that has closed since the
    // last turn.
    if (slot && slot->mode == mode_ && slot->session && !is_closed(*slot->session))
        co_return true;
    // The slot is emptied before the close is awaited, so a stopped or failed opening leaves it
    // empty instead of holding the old session.
    auto held = std::exchange(slot, std::nullopt);
    if (held)
        co_await close_engine_session(std::move(held->session));
    auto opening = open_session(scope_.runtime(), mode_);
    auto stopping = scope_.stop_signal().register_wait().stopped();
    auto race = co_await async::first_of(std::move(opening), std::move(stopping));
    // The index follows the argument order: 0 is the opening with its own result, 1 the stop.
    if (race.index() == 1)
        co_return false;
    auto& opened = std::get<0>(race);
    if (!opened)
        co_return fail(std::move(opened.error()));
    auto& session = *opened;
    sink_.emit(SessionStarted{std::string(core::safety_mode_text(mode_)), session->protocol_version,
                              session->tools.size()});
    slot = EngineSlot{mode_, std::move(session)};
    co_return true;
}

boost::asio::awaitable<Result<void, IpcError>> Turn::run_tool_calls(
    const std::vector<backends::ToolCall>& calls) {
    auto& session = *scope_.conversation().engine_session->session;
    // Sized up front and filled by call index, so the results keep the order of the reply's calls
    // whichever finishes first.
    std::vector<backends::ToolResult> results(calls.size());
    // A fatal failure still answers every call of the reply: the model APIs refuse a conversation
    // in which a tool call has no result, so the next turn could never be sent.
    std::optional<IpcError> failure;
    // Call it only while `failure` is set; it reads the error through a reference, so the error
    // may be moved out only after the last result is built.
    auto failed_result = [&](const backends::ToolCall& call) {
        return backends::ToolResult{call.id, call.name, failure->text(), true};
    };
    for (const auto& group : group_tool_calls(calls, session.tools)) {
        // Once a group has failed or been stopped, later groups never start, but their calls still
        // get an error result. The failure text wins over the stop text when both apply.
        if (failure || summary_.stopped) {
            for (auto index : group)
                results[index] = failure ? failed_result(calls[index])
                                         : backends::ToolResult{calls[index].id, calls[index].name,
                                                                texts::kStoppedBeforeRun, true};
            continue;
        }
        // Counts the calls that are started; those skipped above are left out.
        summary_.tool_calls += group.size();
        std::vector<boost::asio::awaitable<ToolOutcome>> running;
        for (auto index : group)
            running.push_back(
                run_tool_call(summary_.steps, session, calls[index], scope_.stop_signal(), sink_));
        auto outcomes = co_await async::join_all(std::move(running));
        // The whole group is scanned for a failure before any result is written. With outcomes
        // {stopped, failed}, call 0 then gets the failure text too, which a single pass would have
        // missed.
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (auto* failed = std::get_if<ToolFailed>(&outcomes[i]); failed && !failure)
                failure = std::move(failed->error);
            if (std::holds_alternative<ToolStopped>(outcomes[i]))
                summary_.stopped = true;
        }
        for (std::size_t i = 0; i < group.size(); ++i) {
            const auto& call = calls[group[i]];
            if (auto* finished = std::get_if<ToolFinished>(&outcomes[i]))
                results[group[i]] = std::move(finished->result);
            else if (failure)
                results[group[i]] = failed_result(call);
            else
                results[group[i]] = {call.id, call.name, texts::kStoppedBeforeEnd, true};
        }
    }
    // Pushed before the failure is returned, so the history holds the answers on either way out.
    scope_.conversation().history.push_back(ToolResultsMessage{std::move(results)});
    if (failure)
        co_return fail(std::move(*failure));
    co_return Result<void, IpcError>();
}

boost::asio::awaitable<Result<TurnSummary, IpcError>> Turn::run(std::string text) {
    auto chosen = co_await choose_session();
    if (!chosen)
        co_return fail(std::move(chosen.error()));
    auto& history = scope_.conversation().history;
    if (!*chosen) {
        // Stopped while the session opened: the turn ends as one stopped before its first reply.
        history.push_back(UserMessage{std::move(text)});
        history.push_back(stopped_message());
        summary_.stopped = true;
        co_return summary_;
    }
    auto& slot = scope_.conversation().engine_session;
    if (!slot || !slot->session)
        co_return fail(IpcError::agent(texts::kNoEngineSession));
    // Refers into the session held by the slot, so the slot must not be replaced while the loop
    // runs.
    const auto& tools = slot->session->tools;
    const std::string system = system_prompt(slot->session->instructions);
    // Taken before the user message is added, so that a failed first request can take the message
    // back out.
    const auto length_before = history.size();
    history.push_back(UserMessage{std::move(text)});

    for (;;) {
        // Checked before each request, so after 40 replies no 41st request is sent; the tool calls
        // of the 40th have already run and been answered.
        if (summary_.steps >= kMaxSteps) {
            sink_.emit(AgentNotice{fmt::format(texts::kStepLimitNotice, kMaxSteps)});
            summary_.stop = {StopReason::Kind::Other, std::string(texts::kStepLimit)};
            break;
        }
        backends::BackendRequest request{system, history, tools};
        auto sending = backend_.send(request);
        auto stopping = scope_.stop_signal().register_wait().stopped();
        auto race = co_await async::first_of(std::move(sending), std::move(stopping));
        if (race.index() == 1) {
            history.push_back(stopped_message());
            summary_.stopped = true;
            break;
        }
        auto& replied = std::get<0>(race);
        if (!replied) {
            // With no reply yet, only the user message was added: a history of 6 grew to 7 and
            // returns to 6. After a later failure the completed steps stay.
            if (summary_.steps == 0)
                history.resize(length_before);
            co_return fail(IpcError::agent(backends::inference_error_text(replied.error())));
        }
        auto& reply = *replied;
        // Raised before the tools run, so the calls of the first reply are passed step 1.
        ++summary_.steps;
        add_usage(summary_.usage, reply.usage);
        summary_.stop = reply.stop;
        if (!core::is_blank(reply.text))
            sink_.emit(AssistantText{reply.text});
        // Copied because the next statement moves the reply's own list into the history, while the
        // calls are still needed to run.
        const auto calls = reply.tool_calls;
        history.push_back(AssistantMessage{std::move(reply.text), std::move(reply.tool_calls),
                                           std::move(reply.raw)});
        // The calls decide whether the turn goes on, not the stop reason the backend reported.
        if (calls.empty())
            break;
        auto ran = co_await run_tool_calls(calls);
        if (!ran)
            co_return fail(std::move(ran.error()));
        if (summary_.stopped) {
            history.push_back(stopped_message());
            break;
        }
    }
    co_return summary_;
}

}  // namespace

std::vector<std::vector<std::size_t>> group_tool_calls(
    const std::vector<backends::ToolCall>& calls, const std::vector<backends::ToolSpec>& tools) {
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> run;
    const auto shareable = shareable_by_name(tools);
    // The groups, read one after another, give the indexes in their original order. With calls 0,
    // 1 and 3 shareable and 2 destructive, the groups are {0, 1}, {2}, {3}.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto tool = shareable.find(calls[i].name);
        if (tool != shareable.end() && tool->second) {
            run.push_back(i);
            continue;
        }
        // The open run must be closed first, or this call would be placed ahead of earlier ones.
        if (!run.empty())
            groups.push_back(std::exchange(run, {}));
        groups.push_back({i});
    }
    if (!run.empty())
        groups.push_back(std::move(run));
    return groups;
}

boost::asio::awaitable<Result<TurnSummary, IpcError>> run_turn(
    AgentRuntime& runtime, std::shared_ptr<backends::ModelBackend> backend,
    std::shared_ptr<TurnLog> sink, core::SafetyMode mode, std::string text) {
    auto scope = TurnScope::begin(runtime);
    if (!scope)
        co_return fail(IpcError::agent(texts::kBusy));
    // Set only after the scope is taken, so a refused turn cannot redirect the approvals of the
    // one running. The lambda shares ownership of the sink.
    runtime.approval_state()->set_event_sink(
        [sink](ApprovalRequest request) { sink->emit(ApprovalRequested{std::move(request)}); });
    Turn turn(*scope, *backend, *sink, mode);
    auto result = co_await turn.run(std::move(text));
    co_return result;
}

}  // namespace vorlane::agent::runtime
