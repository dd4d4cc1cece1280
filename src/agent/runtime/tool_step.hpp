#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "agent/backends/model_backend.hpp"
#include "agent/runtime/engine_session.hpp"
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

// The operator sees at most this many characters of a result; the model at most kModelTextLimit.
inline constexpr std::size_t kDisplayTextLimit = 6000;
inline constexpr std::size_t kModelTextLimit = 60000;

// Announces the call, runs it on the session while watching the stop signal, reports how it
// ended and gives what goes back to the model.
boost::asio::awaitable<ToolOutcome> run_tool_call(std::uint64_t step, EngineToolSession& session,
                                                  const ToolCall& call, TurnHandle& stop,
                                                  turnlog::TurnLog& sink);

// The model's content of a finished call: the text when it is not blank, else the structured
// content as compact JSON, else "(no output)"; cut to kModelTextLimit with a notice.
std::string model_content(const std::string& text, const std::optional<nlohmann::json>& structured);

}  // namespace vorlane::agent::runtime
