/*
 * Carries one chat turn on a session that outlives it. The slot's session is reused when it still
 * matches the request; otherwise it is dropped and a new one is opened in a race against the stop
 * signal. The turn then runs on the slot's session, and a session that ended or lost its
 * connection is released afterwards. The slot is changed across suspension points, so the caller
 * must keep other turns out until this one returns.
 */
#include "agent/delegate/delegated_chat.hpp"

#include "agent/acp/acp_connection.hpp"
#include "agent/acp/delegate_texts.hpp"
#include "async/race.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace vorlane::agent::delegate {

namespace asio = boost::asio;

namespace {

// Two absent programs match, an absent and a given one do not. Paths compare by their parts
// without touching the disk, so /opt//copilot equals /opt/copilot, but a symbolic link does not
// equal its target.
bool same_program(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b)
        return !a && !b;
    return std::filesystem::path(*a) == std::filesystem::path(*b);
}

TurnSummary stopped_before_opening() {
    TurnSummary summary;
    summary.stopped = true;
    return summary;
}

DelegateStarted started_event(const DelegateSession& session, core::SafetyMode mode) {
    return {std::string(core::safety_mode_text(mode)),
            fmt::format(texts::kAgentCli, session.agent.name),
            session.version,
            fmt::format(texts::kProtocolName, acp::kProtocolVersion),
            session.current_model,
            session.tool_count};
}

// Opens a session, giving way to a stop: nothing when the stop came first.
asio::awaitable<std::optional<Result<DelegateSession, core::IpcError>>> open_unless_stopped(
    const DelegateEnvironment& environment, DelegateOptions options, core::SafetyMode mode,
    async::StopToken stop) {
    if (stop.stop_requested())
        co_return std::nullopt;
    auto opening = open_delegate_session(environment, std::move(options), mode);
    auto stopping = stop.stopped();
    auto won = co_await async::first_of(std::move(opening), std::move(stopping));
    // Index 1 is the stop, the second awaitable given to the race.
    if (won.index() == 1)
        co_return std::nullopt;
    co_return std::move(std::get<0>(won));
}

}  // namespace

bool can_reuse(const DelegateSlot& slot, const DelegateOptions& options, core::SafetyMode mode) {
    if (!slot.session)
        return false;
    return slot.mode == mode && slot.options.subagents == options.subagents &&
           slot.options.model == options.model &&
           same_program(slot.options.program, options.program) && !slot.session->ended &&
           !slot.session->connection->is_closed();
}

asio::awaitable<Result<TurnSummary, core::IpcError>> delegated_chat_turn(
    DelegateSlot& slot, const DelegateEnvironment& environment, DelegateOptions options,
    core::SafetyMode mode, std::string text, async::StopToken stop, turnlog::TurnLog& sink) {
    if (!can_reuse(slot, options, mode)) {
        const bool held = slot.session.has_value();
        const auto held_mode = slot.mode;
        // The old session is released before the new one opens. If the opening fails or is
        // stopped, the slot stays empty and the next turn opens afresh, without a replacement
        // notice.
        slot.session.reset();
        auto opening = open_unless_stopped(environment, options, mode, stop);
        auto opened = co_await std::move(opening);
        if (!opened)
            co_return stopped_before_opening();
        if (!*opened)
            co_return fail(std::move(*opened).error());
        const auto& agent = copilot_agent();
        if (held) {
            const auto reason =
                held_mode != mode ? texts::kSafetyModeChanged : texts::kPreviousSessionEnded;
            sink.emit(AgentNotice{fmt::format(texts::kSessionReplaced, reason, agent.name)});
        }
        // Must come before the emplace below, which moves the session out of `opened`.
        sink.emit(started_event(**opened, mode));
        slot.options = options;
        slot.mode = mode;
        slot.session.emplace(std::move(**opened));
    }
    if (!slot.session)
        co_return fail(core::IpcError::agent(std::string(texts::kNoAgentSession)));

    auto turn = run_delegated_turn(*slot.session, std::move(text), stop, sink, environment.limits);
    auto outcome = co_await std::move(turn);
    // Covers failed turns too, since the outcome is not looked at before the slot is emptied.
    if (slot.session->ended || slot.session->connection->is_closed())
        slot.session.reset();
    co_return outcome;
}

}  // namespace vorlane::agent::delegate
