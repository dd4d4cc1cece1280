#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "agent/backends/model_backend.hpp"
#include "agent/runtime/engine_session.hpp"
#include "agent/runtime/tool_result_text.hpp"
#include "agent/runtime/turn_handle.hpp"
#include "agent/turnlog/turn_log.hpp"
#include "core/ipc_error.hpp"

namespace vorlane::agent::runtime {

using backends::ToolCall;
using backends::ToolResult;

// How one tool call of a model reply ended.
struct ToolFinished {
    ToolResult result;
};
struct ToolStopped {};
struct ToolFailed {
    core::IpcError error;
};
using ToolOutcome = std::variant<ToolFinished, ToolStopped, ToolFailed>;

// Announces the call, runs it on the session while watching the stop signal, reports how it
// ended and gives what goes back to the model.
boost::asio::awaitable<ToolOutcome> run_tool_call(std::uint64_t step, EngineToolSession& session,
                                                  const ToolCall& call, TurnHandle& stop,
                                                  turnlog::TurnLog& sink);

}  // namespace vorlane::agent::runtime
