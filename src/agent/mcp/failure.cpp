/*
 * Turns failed requests and failed handshakes into message text. Both public descriptions switch
 * on the failure's kind; the handshake one words the kinds that read differently there and hands
 * the rest to failure_text().
 */
#include "agent/mcp/failure.hpp"

#include <fmt/format.h>

#include "agent/agent_texts.hpp"
#include "agent/jsonrpc/message_lines.hpp"

namespace vorlane::agent::mcp {

using Kind = McpFailure::Kind;

namespace {

// There is no default label, so a compiler can warn about a step added later; the return after the
// switch covers the ping answer.
const char* step_text(HandshakeStep step) {
    switch (step) {
        case HandshakeStep::Initialize:
            return texts::kSendInitialize;
        case HandshakeStep::Initialized:
            return texts::kSendInitialized;
        case HandshakeStep::PingAnswer:
            break;
    }
    return texts::kSendPingAnswer;
}

// The peer's error as "{code}: {message}({data})".
std::string remote_summary(const McpFailure& failure) {
    // Without a stored peer error, a default-constructed one is described, so an empty optional is
    // never dereferenced.
    return jsonrpc::error_summary(failure.remote.value_or(jsonrpc::RpcError{}));
}

}  // namespace

std::string failure_text(const McpFailure& failure) {
    switch (failure.kind) {
        case Kind::Remote:
            return fmt::format(texts::kMcpRpcError, remote_summary(failure));
        case Kind::Send:
            return fmt::format(texts::kMcpSendError, failure.detail);
        case Kind::Closed:
            return texts::kMcpClosed;
        case Kind::Oversized:
            return texts::kEngineLineTooLong;
        case Kind::Cancelled:
            return fmt::format(texts::kMcpCancelled,
                               failure.detail.empty() ? texts::kMcpNoReason : failure.detail);
        case Kind::Unreadable:
            return fmt::format(texts::kMcpUnreadable, failure.detail);
        case Kind::Unexpected:
            break;
    }
    // The detail of an Unexpected failure is already a whole sentence and is passed on unchanged,
    // as with the one input_rounds_failure() builds.
    return failure.detail.empty() ? std::string(texts::kMcpUnexpected) : failure.detail;
}

McpFailure input_rounds_failure(unsigned rounds) {
    return McpFailure::of(Kind::Unexpected, fmt::format(texts::kMcpInputRounds, rounds));
}

std::string handshake_failure_text(const HandshakeFailure& handshake) {
    const auto& failure = handshake.failure;
    switch (failure.kind) {
        case Kind::Remote:
            return fmt::format(texts::kHandshakeRpcError, remote_summary(failure));
        case Kind::Send:
            // Only a failed write depends on the step; the other kinds ignore it.
            return fmt::format(texts::kHandshakeSend, failure.detail, step_text(handshake.step));
        case Kind::Closed:
            return fmt::format(texts::kHandshakeClosed, texts::kHandshakeAwaited);
        case Kind::Cancelled:
            return texts::kHandshakeCancelled;
        // These kinds have no wording of their own for the handshake. A stray answer's description
        // therefore comes through failure_text() unchanged.
        case Kind::Oversized:
        case Kind::Unreadable:
        case Kind::Unexpected:
            break;
    }
    return failure_text(failure);
}

}  // namespace vorlane::agent::mcp
