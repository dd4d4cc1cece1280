#pragma once

#include <cstdint>
#include <string>

#include "agent/jsonrpc/failure.hpp"

namespace vorlane::agent::mcp {

using Json = jsonrpc::Json;

// Why a request of ours got no usable answer: the connection's failure, or an answer of another
// kind than MCP asks for (Unexpected, whose detail says how when there is more to say).
using McpFailure = jsonrpc::Failure;

// The client's description of a failed request, which the runtime quotes in its messages:
// "Mcp error: {code}: {message}({data})", "Transport send error: {}", "Transport closed",
// "task cancelled for reason {}", "the engine's answer could not be read: {}",
// "Unexpected response type", or the detail of an Unexpected failure.
std::string failure_text(const McpFailure& failure);

// The failure of a request that the server kept answering with "input_required".
McpFailure input_rounds_failure(unsigned rounds);

// The step of the initialize exchange whose message could not be written.
enum class HandshakeStep : std::uint8_t { Initialize, Initialized, PingAnswer };

// Why the initialize exchange failed.
struct HandshakeFailure {
    McpFailure failure;
    HandshakeStep step = HandshakeStep::Initialize;

    friend bool operator==(const HandshakeFailure&, const HandshakeFailure&) = default;
};

// The client's description of a failed handshake: "connection closed: initialize response",
// "Send message error {}, when {}", "JSON-RPC error: {}", "Cancelled", the reader's description,
// or the detail of an Unexpected failure (another kind of result, a stray answer).
std::string handshake_failure_text(const HandshakeFailure& failure);

}  // namespace vorlane::agent::mcp
