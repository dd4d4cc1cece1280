#include "agent/mcp/failure.hpp"

#include <fmt/format.h>

#include "agent/agent_texts.hpp"

namespace vorlane::agent::mcp {

using Kind = McpFailure::Kind;

McpFailure rpc_failure(const RpcError& error) {
    return {Kind::Rpc, fmt::format(fmt::runtime(texts::kMcpRpcError), rpc_error_text(error))};
}

McpFailure send_failure(const std::string& cause) {
    return {Kind::Send, fmt::format(fmt::runtime(texts::kMcpSendError), cause)};
}

McpFailure closed_failure() {
    return {Kind::Closed, texts::kMcpClosed};
}

McpFailure unexpected_failure() {
    return {Kind::Unexpected, texts::kMcpUnexpected};
}

McpFailure cancelled_failure(const std::optional<std::string>& reason) {
    return {Kind::Cancelled,
            fmt::format(fmt::runtime(texts::kMcpCancelled), reason.value_or(texts::kMcpNoReason))};
}

McpFailure input_rounds_failure(unsigned rounds) {
    return {Kind::InputRounds, fmt::format(fmt::runtime(texts::kMcpInputRounds), rounds)};
}

}  // namespace vorlane::agent::mcp
