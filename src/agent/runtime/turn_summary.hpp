#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "agent/backends/model_backend.hpp"

namespace vorlane::agent::runtime {

using backends::StopReason;
using backends::TokenUsage;

// The result of one chat turn, on either path.
struct TurnSummary {
    std::uint64_t steps = 0;       // model replies received
    std::uint64_t tool_calls = 0;  // tool calls started
    bool stopped = false;          // the operator stopped the turn
    StopReason stop;
    TokenUsage usage;

    friend bool operator==(const TurnSummary&, const TurnSummary&) = default;
};

// "endTurn", "toolUse", "maxTokens", "refused" or "other".
const char* stop_kind_text(StopReason::Kind kind);

// {"kind"} with "detail" only for refused and other.
nlohmann::ordered_json stop_reason_json(const StopReason& stop);

// The answer of agent_send: {steps, toolCalls, stopped, stop, usage{inputTokens, outputTokens,
// cachedInputTokens}}, every key present, unreported counts null.
std::string turn_summary_json(const TurnSummary& summary);

}  // namespace vorlane::agent::runtime
