/*
 * Turns a turn's stop reason and token usage into small JSON objects. Both builders return
 * ordered_json, which keeps keys in insertion order, so the order of the initializers is the order
 * in the output.
 */
#include "agent/records_json.hpp"

namespace vorlane::agent {

std::string_view stop_kind_text(StopReason::Kind kind) {
    switch (kind) {
        case StopReason::Kind::EndTurn:
            return "endTurn";
        case StopReason::Kind::ToolUse:
            return "toolUse";
        case StopReason::Kind::MaxTokens:
            return "maxTokens";
        case StopReason::Kind::Refused:
            return "refused";
        case StopReason::Kind::Other:
            return "other";
    }
    // Reached only by a value outside the named enumerators; the switch has no default, so
    // compilers can warn when a new kind lacks its case.
    return "other";
}

nlohmann::ordered_json stop_reason_json(const StopReason& stop) {
    nlohmann::ordered_json out = {{"kind", stop_kind_text(stop.kind)}};
    if (stop.kind == StopReason::Kind::Refused || stop.kind == StopReason::Kind::Other)
        out["detail"] = stop.detail.value_or("");
    return out;
}

nlohmann::ordered_json token_usage_json(const TokenUsage& usage) {
    // Keeps "not reported" apart from zero: an empty optional gives null, a reported 0 stays 0.
    auto count = [](const std::optional<std::uint64_t>& value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    return {{"inputTokens", count(usage.input_tokens)},
            {"outputTokens", count(usage.output_tokens)},
            {"cachedInputTokens", count(usage.cached_input_tokens)}};
}

}  // namespace vorlane::agent
