#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent/backends/backend_catalogue.hpp"
#include "agent/backends/model_backend.hpp"
#include "core/settings.hpp"

// The values that cross between the assistant and the command layer: the events of a chat turn,
// its summary, the configuration view and the delegated agent's description.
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

// How a chat turn ended.
struct TurnSummary {
    std::uint64_t steps = 0;       // model replies received
    std::uint64_t tool_calls = 0;  // tool calls started
    bool stopped = false;          // the user stopped it
    backends::StopReason stop;     // why the last step ended
    backends::TokenUsage usage;
};

enum class ApprovalDecision : std::uint8_t { Accept, Decline, Cancel };

// The settings view of the chat backends, as the model backends describe it.
using backends::AgentConfigView;
using backends::BackendDefaults;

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
