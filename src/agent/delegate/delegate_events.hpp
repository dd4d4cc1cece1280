#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace vorlane::agent::delegate {

// The events a delegated turn reports; the turn's event sink turns them into the interface's.
struct ToolCallStarted {
    std::string id;
    std::string tool;
    nlohmann::json arguments;
    std::optional<std::string> sql;
    std::optional<std::string> agent;  // the subagent that made the call
    std::uint64_t step = 0;
};

struct ToolCallFinished {
    std::string id;
    bool is_error = false;
    std::string text;
    // The result's structured content, when it had any; the sink makes its table of it.
    std::optional<nlohmann::json> structured_content;
    std::uint64_t elapsed_ms = 0;
};

struct AssistantDelta {
    std::string id;
    std::string text;
};

struct Notice {
    std::string message;
};

// A new session with the agent is open (sent by the chat command, not by the turn).
struct DelegateStarted {
    std::string mode;      // the safety mode's text
    std::string agent;     // "GitHub Copilot CLI"
    std::string version;   // the agent's version
    std::string protocol;  // "ACP 1"
    std::optional<std::string> model;
    std::uint64_t tools = 0;
};

using DelegateEvent =
    std::variant<ToolCallStarted, ToolCallFinished, AssistantDelta, Notice, DelegateStarted>;

// Called from the turn's task, one event at a time, in the order they happen.
using DelegateEventSink = std::function<void(DelegateEvent)>;

}  // namespace vorlane::agent::delegate
