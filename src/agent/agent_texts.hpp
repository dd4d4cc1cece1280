#pragma once

// Every sentence the assistant shows or logs, in one place. Texts with {} are fmt templates
// filled in the order the comments give.
namespace vorlane::agent::texts {

// --- The MCP client's descriptions of failures (they fill the runtime's messages below) ---
inline constexpr const char* kMcpRpcError = "Mcp error: {}";  // "{code}: {message}({data})"
inline constexpr const char* kMcpSendError = "Transport send error: {}";
inline constexpr const char* kMcpClosed = "Transport closed";
inline constexpr const char* kMcpUnexpected = "Unexpected response type";
inline constexpr const char* kMcpCancelled = "task cancelled for reason {}";
inline constexpr const char* kMcpNoReason = "<unknown>";
inline constexpr const char* kMcpInputRounds =
    "input_required did not complete within {} MRTR rounds";
inline constexpr const char* kMcpAbandoned = "request abandoned by the caller";
// The reader's description of the line.
inline constexpr const char* kMcpUnreadable = "the engine's answer could not be read: {}";
// Handshake failures.
inline constexpr const char* kHandshakeClosed = "connection closed: {}";  // what was awaited
inline constexpr const char* kHandshakeAwaited = "initialize response";
inline constexpr const char* kHandshakeSend = "Send message error {}, when {}";  // cause, step
inline constexpr const char* kSendInitialize = "send initialize request";
inline constexpr const char* kSendInitialized = "send initialized notification";
inline constexpr const char* kSendPingAnswer = "send pre-init ping response";
inline constexpr const char* kHandshakeRpcError = "JSON-RPC error: {}";
inline constexpr const char* kHandshakeNotResult = "expect initialized result, but received: {}";
inline constexpr const char* kHandshakeIdConflict =
    "conflict initialized response id: expected {}, got {}";
inline constexpr const char* kHandshakeUncorrelated =
    "uncorrelated error response: expected id {}, error response carried {}";
inline constexpr const char* kHandshakeCancelled = "Cancelled";
inline constexpr const char* kTimedOut = "no answer within {} seconds";

// --- The engine tool session and its calls ---
// The client's description of the failure, the engine's last error-output lines.
inline constexpr const char* kHandshakeFailed =
    "Could not start a session with the engine's MCP server: {}\n{}";
inline constexpr const char* kListingFailed = "Could not list the engine's tools: {}";
// The client's failure text, the engine's last error-output lines.
inline constexpr const char* kEngineStopped = "The engine's MCP server stopped: {}\n{}";
inline constexpr const char* kEngineLineTooLong =
    "The engine sent a message larger than 64 MiB; the session was closed.";
inline constexpr const char* kToolCallFailed = "The tool call failed: {}";
inline constexpr const char* kNoteMarker = "http response status code:";
inline constexpr const char* kToolStoppedText =
    "Stopped. The engine cannot cancel a statement, so it may still complete.";
inline constexpr const char* kNoOutput = "(no output)";

// --- The turn ---
inline constexpr const char* kBusy = "The assistant is still working on the previous message.";
inline constexpr const char* kNoEngineSession = "No engine session.";
inline constexpr const char* kStoppedTurn = "[The operator stopped this turn.]";
inline constexpr const char* kStepLimit = "step limit";
inline constexpr const char* kStepLimitNotice =  // the step limit
    "Stopped after {} steps without a final answer. Ask again to continue.";
inline constexpr const char* kStoppedBeforeRun =
    "The operator stopped this turn before this tool ran.";
inline constexpr const char* kStoppedBeforeEnd =
    "The operator stopped this turn before this tool finished. It may still have taken effect.";

inline constexpr const char* kNotConfigured =
    "Chat is not configured. Choose a backend in Settings.";
// The number of characters left out.
inline constexpr const char* kOutputCut =
    "\n\n[Output cut: {} more characters. Narrow the query or select fewer columns.]";

}  // namespace vorlane::agent::texts
