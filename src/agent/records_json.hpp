#pragma once

#include "agent/agent_types.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

// The JSON forms of a turn's stop reason and token usage, as the page's turn summary and the
// application log both write them, keys in the records' order.
namespace vorlane::agent {

// "endTurn", "toolUse", "maxTokens", "refused" or "other".
std::string_view stop_kind_text(StopReason::Kind kind);

// {"kind": name}, followed by "detail" for Refused and Other only (an empty text when a reason of
// those kinds carries none).
nlohmann::ordered_json stop_reason_json(const StopReason& stop);

// {"inputTokens", "outputTokens", "cachedInputTokens"}, an unreported count as null.
nlohmann::ordered_json token_usage_json(const TokenUsage& usage);

}  // namespace vorlane::agent
