#pragma once

#include "agent/delegate/delegated_turn.hpp"
#include "agent/delegate/session_opening.hpp"
#include "agent/runtime/agent_runtime.hpp"
#include "agent/turnlog/turn_log.hpp"
#include "core/settings.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

namespace vorlane::agent::delegate {

// The conversation's delegated session, kept from turn to turn with what it was opened under.
// Read and written only while the runtime's turn lock is held; releasing it ends the agent.
struct DelegateSlot {
    DelegateOptions options;
    core::SafetyMode mode = core::SafetyMode::Safe;
    std::optional<DelegateSession> session;
};

// Whether the held session can carry a turn with these options and this mode: same mode, model,
// program (as paths) and subagents value, not ended, connection open.
bool can_reuse(const DelegateSlot& slot, const DelegateOptions& options, core::SafetyMode mode);

// One chat turn on the delegated path, run while the caller holds the turn lock: reuses the held
// session or opens a new one (sending the replacement notice and delegateStarted), runs the turn,
// and empties the slot when the session ended or its connection closed. `stop` is the turn's one
// registered wait on its stop signal; a stop before the session is open ends the turn as stopped
// without opening one. Fails with the opening's or the turn's
// error.
boost::asio::awaitable<Result<TurnSummary, core::IpcError>> delegated_chat_turn(
    DelegateSlot& slot, const DelegateEnvironment& environment, DelegateOptions options,
    core::SafetyMode mode, std::string text, async::StopToken stop, turnlog::TurnLog& sink);

}  // namespace vorlane::agent::delegate
