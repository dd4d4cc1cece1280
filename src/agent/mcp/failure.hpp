#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "agent/mcp/json_rpc.hpp"

namespace vorlane::agent::mcp {

// Why a request of ours got no usable answer. `text` is the client's own description, which the
// runtime quotes in its messages.
struct McpFailure {
    enum class Kind : std::uint8_t {
        Rpc,          // the peer answered with a JSON-RPC error
        Send,         // the request could not be written
        Closed,       // the connection ended before the answer
        Unexpected,   // the answer was of another kind than the request asks for
        Cancelled,    // the client was cancelled while the request waited
        InputRounds,  // the peer kept asking for input past the round limit
    };
    Kind kind = Kind::Closed;
    std::string text;

    friend bool operator==(const McpFailure&, const McpFailure&) = default;
};

McpFailure rpc_failure(const RpcError& error);
McpFailure send_failure(const std::string& cause);
McpFailure closed_failure();
McpFailure unexpected_failure();
McpFailure cancelled_failure(const std::optional<std::string>& reason);
McpFailure input_rounds_failure(unsigned rounds);

}  // namespace vorlane::agent::mcp
