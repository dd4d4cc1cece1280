#pragma once

// The delegated agent as the assistant's runtime reaches it: the chat command's delegated turn
// and the delegate info command, over the runtime's engine, sessions folder and turn lock.

#include "agent/delegate/session_opening.hpp"
#include "agent/runtime/agent_runtime.hpp"
#include "agent/runtime/chat_turn.hpp"
#include "agent/turnlog/turn_log.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

namespace vorlane::agent::delegate {

// What opening a session uses of the runtime: its executor, sessions folder and engine handle,
// and a tool listing through a short-lived engine tool session in read_only mode.
DelegateEnvironment delegate_environment(runtime::AgentRuntime& runtime,
                                         DelegateLimits limits = {});

// The runtime's DelegatedTurn: tries the turn lock (the busy error when it is held), keeps the
// session in the conversation's delegate slot, watches the turn's stop handle and runs the turn.
// finish_turn, the handle's release and the lock's release follow on every way out.
boost::asio::awaitable<Result<TurnSummary, core::IpcError>> delegated_turn(
    runtime::AgentRuntime& runtime, DelegateOptions options, core::SafetyMode mode,
    std::string text, std::shared_ptr<turnlog::TurnLog> sink);

// The runtime's DelegateInfoQuery: agent_delegate_info on the runtime, without its lock.
boost::asio::awaitable<Result<DelegateInfo, core::IpcError>> delegate_info(
    runtime::AgentRuntime& runtime, std::optional<std::string> program, core::Settings settings);

}  // namespace vorlane::agent::delegate
