/*
 * Writes a turn's summary as compact JSON text. turn_summary_json builds the object, with its stop
 * part from stop_reason_json, which names the kind through stop_kind_text. The ordered JSON type
 * keeps the members in the order they are written here.
 */
#include "agent/runtime/turn_summary.hpp"

#include "core/json_write.hpp"

namespace vorlane::agent::runtime {
namespace {

using ordered = nlohmann::ordered_json;

// An absent count becomes null, which keeps it apart from a count of 0.
ordered count_or_null(const std::optional<std::uint64_t>& count) {
    return count ? ordered(*count) : ordered();
}

}  // namespace

const char* stop_kind_text(StopReason::Kind kind) {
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
            break;
    }
    // Reached for Other and for a value outside the enumerators.
    return "other";
}

ordered stop_reason_json(const StopReason& stop) {
    ordered out = {{"kind", stop_kind_text(stop.kind)}};
    // For these two kinds the detail member is present even without a detail, as an empty string;
    // the other kinds leave it out.
    if (stop.kind == StopReason::Kind::Refused || stop.kind == StopReason::Kind::Other)
        out["detail"] = stop.detail.value_or("");
    return out;
}

std::string turn_summary_json(const TurnSummary& summary) {
    ordered out = {{"steps", summary.steps},
                   {"toolCalls", summary.tool_calls},
                   {"stopped", summary.stopped},
                   {"stop", stop_reason_json(summary.stop)},
                   {"usage",
                    {{"inputTokens", count_or_null(summary.usage.input_tokens)},
                     {"outputTokens", count_or_null(summary.usage.output_tokens)},
                     {"cachedInputTokens", count_or_null(summary.usage.cached_input_tokens)}}}};
    return core::to_compact_json(out);
}

}  // namespace vorlane::agent::runtime
