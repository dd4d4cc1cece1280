#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "agent/agent_types.hpp"
#include "agent/backends/model_backend.hpp"
#include "agent/runtime/agent_runtime.hpp"
#include "agent/turnlog/turn_log.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"

namespace vorlane::agent::runtime {

// Model replies per turn.
inline constexpr std::uint64_t kMaxSteps = 40;

// One chat turn against a model backend: takes the turn lock (failing at once with the busy
// message when it is held), makes sure an engine session for `mode` is open, then alternates
// model requests and tool calls until an answer without tool calls, a stop, a failure or the
// 40th reply. Every wait gives way to agent_stop.
boost::asio::awaitable<Result<TurnSummary, core::IpcError>> run_turn(
    AgentRuntime& runtime, std::shared_ptr<backends::ModelBackend> backend,
    std::shared_ptr<turnlog::TurnLog> sink, core::SafetyMode mode, std::string text);

// The calls of a reply in groups that run together: consecutive calls of tools whose destructive
// mark is false share a group; any other call (marked destructive, unmarked, or of a tool the
// session does not list) runs alone. Each group holds indexes into `calls`.
std::vector<std::vector<std::size_t>> group_tool_calls(
    const std::vector<backends::ToolCall>& calls, const std::vector<backends::ToolSpec>& tools);

}  // namespace vorlane::agent::runtime
