/*
 * Turns the JSON of a Gemini answer into the provider-neutral ModelReply and reads the message out
 * of an error body. Token counts are read first because a reply carries them with or without a
 * candidate. Without a first candidate the result is a refusal; otherwise the parts are read in
 * order into one ModelReply, and the stop reason is chosen last because it depends on whether a
 * tool call was collected. A part that cannot be read ends the whole reading with an error, and
 * what was gathered before it is dropped.
 */
#include "agent/backends/backend_texts.hpp"
#include "agent/backends/gemini/gemini_wire.hpp"
#include "agent/backends/reply_values.hpp"
#include "core/white_space.hpp"

#include <fmt/format.h>

#include <array>

namespace vorlane::agent::backends {

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 5> kRefusingFinishReasons = {
    "SAFETY", "SPII", "BLOCKLIST", "RECITATION", "PROHIBITED_CONTENT"};

// Thought tokens count as output even though read_part leaves the thoughts' text out of the reply.
TokenUsage usage(const json& reply) {
    return {sum_counts({core::count_at(reply, "/usageMetadata/promptTokenCount"),
                        core::count_at(reply, "/usageMetadata/toolUsePromptTokenCount")}),
            sum_counts({core::count_at(reply, "/usageMetadata/candidatesTokenCount"),
                        core::count_at(reply, "/usageMetadata/thoughtsTokenCount")}),
            core::count_at(reply, "/usageMetadata/cachedContentTokenCount")};
}

ModelReply blocked(TokenUsage usage, const json& reply) {
    const auto* reason = core::string_at(reply, "/promptFeedback/blockReason");
    const std::string text = reason != nullptr ? *reason : std::string(texts::kNoReasonGiven);
    ModelReply out;
    out.usage = usage;
    out.stop = {StopReason::Kind::Refused, fmt::format(texts::kRequestBlocked, text)};
    return out;
}

StopReason finish_reason_stop(const json& candidate) {
    const auto* member = core::string_member(candidate, "finishReason");
    const std::string reason = member != nullptr ? *member : std::string();
    // A missing or empty reason counts as a normal end, so the turn does not fail over it.
    if (reason.empty() || reason == "STOP")
        return {StopReason::Kind::EndTurn, std::nullopt};
    if (reason == "MAX_TOKENS")
        return {StopReason::Kind::MaxTokens, std::nullopt};
    for (const auto refusing : kRefusingFinishReasons) {
        if (reason == refusing)
            return {StopReason::Kind::Refused, fmt::format(texts::kModelStopped, reason)};
    }
    // A reason not handled above is passed on by name: "SAFETY" gives Refused, but "LANGUAGE"
    // gives Other with the detail "LANGUAGE".
    return {StopReason::Kind::Other, reason};
}

// Reads one part into the reply; fails for a function call without a string name.
Result<void, InferenceError> read_part(const json& part, ModelReply& out) {
    if (!part.is_object())
        return {};
    // Only a boolean true marks a thought. Such a part is skipped whole, before its text or call
    // is looked at, but it stays in `raw`.
    const auto* thought = core::find_member(part, "thought");
    if (thought != nullptr && thought->is_boolean() && thought->get<bool>())
        return {};
    // Pieces are joined without a separator, so "Hel" and "lo" give "Hello". Reading goes on
    // afterwards, as the same part may also hold a call.
    if (const auto* text = core::string_member(part, "text"))
        out.text += *text;
    const auto* call = core::find_member(part, "functionCall");
    if (call == nullptr)
        return {};
    const auto* name = core::string_member(*call, "name");
    if (!call->is_object() || call->empty() || name == nullptr)
        return fail(unreadable_reply(texts::kFunctionCallNoName));
    const auto* id = non_empty_string_member(*call, "id");
    const auto* args = core::find_member(*call, "args");
    // The number is the call's place among those collected: after one call with its own id, a call
    // without one becomes "local-call-2". Arguments that are missing or no object become {}, which
    // keeps ToolCall's promise of an object.
    out.tool_calls.push_back(
        {id != nullptr ? *id : fmt::format("{}{}", kLocalCallPrefix, out.tool_calls.size() + 1),
         *name, args != nullptr && args->is_object() ? *args : json::object()});
    return {};
}

}  // namespace

Result<ModelReply, InferenceError> read_gemini_reply(const json& reply) {
    const TokenUsage counts = usage(reply);
    const auto* candidate = core::find_at(reply, "/candidates/0");
    if (candidate == nullptr)
        return blocked(counts, reply);

    const auto* content = core::find_member(*candidate, "content");
    const auto* parts = content != nullptr ? core::find_member(*content, "parts") : nullptr;
    if (parts != nullptr && !parts->is_array())
        parts = nullptr;

    ModelReply out;
    out.usage = counts;
    if (parts != nullptr) {
        for (const auto& part : *parts) {
            auto read = read_part(part, out);
            if (!read)
                return fail(std::move(read).error());
        }
    }
    // A collected call outweighs finishReason: "STOP" with one call still gives ToolUse, so the
    // call gets answered.
    out.stop = out.tool_calls.empty() ? finish_reason_stop(*candidate)
                                      : StopReason{StopReason::Kind::ToolUse, std::nullopt};
    // `parts` was found inside `content`, so `content` is an object here and can take a member by
    // name. An empty list leaves `raw` unset.
    if (parts != nullptr && !parts->empty()) {
        json copy = *content;
        if (!copy.contains("role"))
            copy["role"] = "model";
        out.raw = std::move(copy);
    }
    return out;
}

std::optional<std::string> gemini_error_message(const json& body) {
    const auto* error = core::find_member(body, "error");
    if (error == nullptr || !error->is_object())
        return std::nullopt;
    const auto* message = core::string_member(*error, "message");
    if (message == nullptr)
        return std::nullopt;
    const auto* status = core::string_member(*error, "status");
    // Without a status the text starts with a space, which the trim removes: " Bad request"
    // becomes "Bad request".
    const std::string text = fmt::format("{} {}", status != nullptr ? *status : "", *message);
    return std::string(core::trim_white_space(text));
}

InferenceError gemini_exchange_error(InferenceError error) {
    // The search is case-sensitive, and only the kind changes; the detail stays as it was.
    if (error.kind == InferenceError::Kind::Rejected &&
        error.detail.find("API key") != std::string::npos)
        error.kind = InferenceError::Kind::KeyRejected;
    return error;
}

}  // namespace vorlane::agent::backends
