#pragma once

#include <memory>

#include "agent/mcp/client.hpp"
#include "agent/runtime/approvals.hpp"

namespace vorlane::agent::runtime {

// The answers to the requests of an engine's MCP server: ping, roots (none), sampling (refused),
// and elicitations, which are the engine's approval questions for the operator.
mcp::RequestHandler engine_request_handler(std::shared_ptr<ApprovalState> approvals);

}  // namespace vorlane::agent::runtime
