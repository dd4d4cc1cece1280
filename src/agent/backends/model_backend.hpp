#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "agent/agent_types.hpp"
#include "base/result.hpp"

// The provider-neutral records of a model request and the one interface the three model APIs
// implement. The turn loop builds a BackendRequest per step and calls `send`; each backend turns
// it into its provider's JSON and back. A reply's usage and stop reason are the assistant's own
// records (agent_types.hpp), as the turn's summary carries them.
namespace vorlane::agent::backends {

// One engine tool call as the model asked for it.
struct ToolCall {
    std::string id;  // the provider's call id, or one the backend made when it gave none
    std::string name;
    nlohmann::json arguments = nlohmann::json::object();  // always an object

    friend bool operator==(const ToolCall&, const ToolCall&) = default;
};

// What the model is told one tool call returned.
struct ToolResult {
    std::string call_id;  // the `id` of the ToolCall answered
    std::string name;
    std::string content;
    bool is_error = false;  // the call failed or was stopped

    friend bool operator==(const ToolResult&, const ToolResult&) = default;
};

// One engine tool as offered to the model, in the engine's listing order.
struct ToolSpec {
    std::string name;
    std::string description;                                 // empty when the tool has none
    nlohmann::json input_schema = nlohmann::json::object();  // empty object when it has none
    // The MCP destructiveHint; only the turn loop reads it, backends never send it.
    std::optional<bool> destructive;

    friend bool operator==(const ToolSpec&, const ToolSpec&) = default;
};

struct UserMessage {
    std::string text;
    friend bool operator==(const UserMessage&, const UserMessage&) = default;
};

// One model reply as kept in the conversation. `raw` holds the provider's own assistant message so
// the backend that made it can send it back unchanged; messages the program makes carry none.
struct AssistantMessage {
    std::string text;
    std::vector<ToolCall> tool_calls;
    std::optional<nlohmann::json> raw;
    friend bool operator==(const AssistantMessage&, const AssistantMessage&) = default;
};

// The results answering the tool calls of the AssistantMessage just before, in the calls' order.
struct ToolResultsMessage {
    std::vector<ToolResult> results;
    friend bool operator==(const ToolResultsMessage&, const ToolResultsMessage&) = default;
};

using ChatMessage = std::variant<UserMessage, AssistantMessage, ToolResultsMessage>;

// The argument of `send`: borrowed from the turn for the call and never modified.
struct BackendRequest {
    const std::string& system;
    const std::vector<ChatMessage>& messages;
    const std::vector<ToolSpec>& tools;
};

struct ModelReply {
    TokenUsage usage;
    StopReason stop;
    std::string text;
    std::vector<ToolCall> tool_calls;
    std::optional<nlohmann::json> raw;
};

// The one error of model requests. `detail` is a short lower-case phrase shown inside the final
// parentheses of the variant's sentence.
struct InferenceError {
    enum class Kind : std::uint8_t {
        KeyRejected,
        RateLimited,
        Unavailable,
        Rejected,
        Unreachable,
        UnreadableReply,
    };
    Kind kind = Kind::Unreachable;
    std::string detail;

    friend bool operator==(const InferenceError&, const InferenceError&) = default;
};

// The sentence the user reads for `error`: the kind's fixed text with the detail, unchanged,
// inside its final parentheses. Never fails.
std::string inference_error_text(const InferenceError& error);

// The same text; the turn loop's name for it when a request fails.
inline std::string inference_error_to_string(const InferenceError& error) {
    return inference_error_text(error);
}

// A model API. Objects are immutable once made and may be shared between tasks; the caller may
// abandon a pending `send` at any moment (the request in flight is then dropped).
class ModelBackend {
  public:
    virtual ~ModelBackend() = default;
    // One model request: the reply, or the request's InferenceError. Never fails otherwise.
    virtual boost::asio::awaitable<Result<ModelReply, InferenceError>> send(
        BackendRequest request) = 0;
};

}  // namespace vorlane::agent::backends
