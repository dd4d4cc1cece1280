#pragma once

#include "agent/backends/model_backend.hpp"
#include "agent/delegate/delegate_agent.hpp"
#include "agent/delegate/delegate_limits.hpp"
#include "agent/turnlog/turn_log.hpp"
#include "async/stop.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace vorlane::agent::delegate {

// Runs one operator message as a turn of `session`: one session/prompt, every request and
// notification of the agent handled until the reply comes, a stop answered with session/cancel
// and the grace period, calls left open closed at the end; the events go to `sink`. A session's
// first prompt carries the context and the display rules. `stop` is the turn's one registered
// wait on its stop signal. Fails with Agent when the agent ends first (the session is then marked
// ended) or answers the prompt with an error.
boost::asio::awaitable<Result<TurnSummary, core::IpcError>> run_delegated_turn(
    DelegateSession& session, std::string text, async::StopToken stop, turnlog::TurnLog& sink,
    DelegateLimits limits);

// The content blocks of the prompt; the context blocks only when the session was not prompted.
nlohmann::json prompt_blocks(const DelegateSession& session, const std::string& text);

// What a prompt's result says: usage, stop reason, and whether the agent cancelled.
struct PromptOutcome {
    TokenUsage usage;
    StopReason stop;
    bool cancelled = false;
    bool request_limit = false;  // the agent used up its requests for the turn
};
PromptOutcome read_prompt_result(const nlohmann::json& result);

}  // namespace vorlane::agent::delegate
