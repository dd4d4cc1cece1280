#pragma once

#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "agent/runtime/engine_session.hpp"
#include "agent/runtime/tool_result_text.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"

namespace vorlane::agent::runtime {

// How one engine tool call ended, when it does not end the turn.
struct EngineToolResult {
    std::string text;  // the text blocks joined by line feeds; the failure for a failed call
    std::optional<nlohmann::json> structured_content;
    std::vector<std::string> engine_notes;  // the HTTP status lines the engine wrote meanwhile
    bool is_error = false;
};

// One tools/call on the session, without a time limit. A failure while the session lives is a
// result with is_error and "The tool call failed: {}"; a failure on a closed session fails with
// Agent "The engine's MCP server stopped: {}\n{}", or "The engine sent a message larger than 64
// MiB; the session was closed." when that closed it. Dropping the wait abandons the call.
boost::asio::awaitable<Result<EngineToolResult, core::IpcError>> call_engine_tool(
    EngineToolSession& session, std::string name, nlohmann::json arguments);

}  // namespace vorlane::agent::runtime
