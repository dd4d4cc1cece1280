#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/settings.hpp"

// The values that cross between the assistant and the command layer: the events of a chat turn,
// its summary, the configuration view and the delegated agent's description. The model backends
// build on the records here (token usage, stop reason, a backend's defaults); nothing here knows a
// backend.
namespace vorlane::agent {

using Cell = std::optional<std::string>;

// A result the engine returned to a tool call, as a table (cut to what the view shows).
struct ResultTable {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
    std::uint64_t total_rows = 0;
    bool truncated = false;
};

struct ApprovalRequest {
    std::string id;
    std::string message;
    std::optional<std::string> tool;
    std::optional<std::string> query_class;
    std::optional<std::string> sql;
};

// The engine's tool session opened.
struct SessionStarted {
    std::string mode;
    std::string protocol_version;
    std::uint64_t tools = 0;
};

// The delegated agent's session opened.
struct DelegateStarted {
    std::string mode;
    std::string agent;
    std::string version;
    std::string protocol;
    std::optional<std::string> model;
    std::uint64_t tools = 0;
};

struct AssistantText {
    std::string text;
};

// A piece of the message `id` while it streams.
struct AssistantDelta {
    std::string id;
    std::string text;
};

struct ToolCallStarted {
    std::string id;
    std::string tool;
    nlohmann::json arguments;  // the model's arguments, as given
    std::optional<std::string> sql;
    std::optional<std::string> agent;  // the sub-agent that made the call, if one did
    std::uint64_t step = 0;            // the model reply that made the call, counted from 1
};

struct ApprovalRequested {
    ApprovalRequest request;
};

struct ToolCallFinished {
    std::string id;
    bool is_error = false;
    std::string text;
    std::optional<ResultTable> table;
    std::vector<std::string> engine_notes;
    std::uint64_t elapsed_ms = 0;
};

struct AgentNotice {
    std::string message;
};

// One event of a chat turn, in the order the turn produced them.
using AgentEvent = std::variant<SessionStarted, DelegateStarted, AssistantText, AssistantDelta,
                                ToolCallStarted, ApprovalRequested, ToolCallFinished, AgentNotice>;

// Token counts as reported; an absent count was not reported.
struct TokenUsage {
    std::optional<std::uint64_t> input_tokens;
    std::optional<std::uint64_t> output_tokens;
    std::optional<std::uint64_t> cached_input_tokens;

    friend bool operator==(const TokenUsage&, const TokenUsage&) = default;
};

// Adds `more` to `sum` field by field: absent plus absent stays absent, a value plus absent keeps
// the value, absent plus a value takes the value.
inline void add_usage(TokenUsage& sum, const TokenUsage& more) {
    auto add = [](std::optional<std::uint64_t>& into, const std::optional<std::uint64_t>& value) {
        if (value)
            into = into.value_or(0) + *value;
    };
    add(sum.input_tokens, more.input_tokens);
    add(sum.output_tokens, more.output_tokens);
    add(sum.cached_input_tokens, more.cached_input_tokens);
}

// Why the model stopped; `detail` is present only for Refused and Other.
struct StopReason {
    enum class Kind : std::uint8_t { EndTurn, ToolUse, MaxTokens, Refused, Other };
    Kind kind = Kind::EndTurn;
    std::optional<std::string> detail;

    friend bool operator==(const StopReason&, const StopReason&) = default;
};

// How a chat turn ended.
struct TurnSummary {
    std::uint64_t steps = 0;       // model replies received
    std::uint64_t tool_calls = 0;  // tool calls started
    bool stopped = false;          // the user stopped it
    StopReason stop;               // why the last step ended
    TokenUsage usage;
};

enum class ApprovalDecision : std::uint8_t { Accept, Decline, Cancel };

// What a chat backend uses when the settings leave a value empty (the model backends hold the
// table of them).
struct BackendDefaults {
    core::BackendKind kind;
    std::string_view model;     // "" when the backend has no default model
    std::string_view base_url;  // "" for the delegated agent
    bool key_optional;          // the backend works without an API key
    bool delegated;             // an agent driven over the Agent Client Protocol

    friend bool operator==(const BackendDefaults&, const BackendDefaults&) = default;
};

// The settings view of the chat backends: which exist, their defaults, and whether a key is stored
// for the configured one.
struct AgentConfigView {
    std::optional<core::InferenceSettings> inference;  // absent: chat is not configured
    bool has_key = false;                              // a key is stored for the configured kind
    core::SafetyMode safety_mode = core::SafetyMode::Safe;
    std::vector<BackendDefaults> backends;  // the four backends, in the kinds' order
    bool keychain_available = false;        // the secret store is the desktop's credential vault

    friend bool operator==(const AgentConfigView&, const AgentConfigView&) = default;
};

struct DelegateModel {
    std::string id;
    std::string name;
    std::string description;
    std::optional<std::string> usage;
};

// What the delegated agent's program says of itself.
struct DelegateInfo {
    std::string version;
    std::optional<std::string> current_model;
    std::vector<DelegateModel> models;
};

}  // namespace vorlane::agent
