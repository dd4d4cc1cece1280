#pragma once

#include "agent/backends/model_backend.hpp"
#include "agent/delegate/delegate_agent.hpp"
#include "agent/delegate/delegate_events.hpp"
#include "agent/delegate/delegate_limits.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlane::async {
class Notify;
}

namespace vorlane::agent::delegate {

// The turn's stop signal: the flag the stop sets and the notification it wakes waiters with.
struct StopSignal {
    const std::atomic<bool>& stopped;
    async::Notify& wake;
};

// What a delegated turn gives back.
struct DelegatedTurnSummary {
    backends::TokenUsage usage;
    backends::StopReason stop;
    std::uint64_t steps = 0;
    std::uint64_t tool_calls = 0;
    bool stopped = false;
};

// Runs one operator message as a turn of `session`: one session/prompt, every request and
// notification of the agent handled until the reply comes, a stop answered with session/cancel
// and the grace period, calls left open closed at the end. Fails with Agent when the agent ends
// first (the session is then marked ended) or answers the prompt with an error.
// `display_rules` follows the context in a session's first prompt.
boost::asio::awaitable<Result<DelegatedTurnSummary, core::IpcError>> run_delegated_turn(
    DelegateSession& session, std::string text, StopSignal stop, DelegateEventSink sink,
    DelegateLimits limits, std::string_view display_rules);

// The content blocks of the prompt; the context blocks only when the session was not prompted.
nlohmann::json prompt_blocks(const DelegateSession& session, const std::string& text,
                             std::string_view display_rules);

// What a prompt's result says: usage, stop reason, and whether the agent cancelled.
struct PromptOutcome {
    backends::TokenUsage usage;
    backends::StopReason stop;
    bool cancelled = false;
    bool request_limit = false;  // the agent used up its requests for the turn
};
PromptOutcome read_prompt_result(const nlohmann::json& result);

}  // namespace vorlane::agent::delegate
