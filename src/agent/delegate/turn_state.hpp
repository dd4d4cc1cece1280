#pragma once

#include "agent/delegate/delegate_agent.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorlane::agent::delegate {

// A tool call the agent reported started.
struct OpenAgentCall {
    std::chrono::steady_clock::time_point started;
    bool finished = false;  // its end was reported, or the turn closed it
};

// The state of one delegated turn, touched only by the turn's own task.
struct DelegatedTurnState {
    std::string session_id;                  // updates for other sessions are ignored
    std::vector<std::string> call_order;     // every started call, in start order
    std::optional<std::string> message_id;   // the assistant message being streamed
    std::optional<std::string> stop_notice;  // set once: why the turn must stop
    DelegateAgent agent;
    std::unordered_map<std::string, OpenAgentCall> open_calls;
    std::unordered_map<std::string, std::string> subagents;  // agent id to shown name
    std::uint64_t steps = 0;
    std::uint64_t tool_calls = 0;
};

// How many subagents one turn may start.
inline constexpr std::size_t kSubagentLimit = 12;

}  // namespace vorlane::agent::delegate
