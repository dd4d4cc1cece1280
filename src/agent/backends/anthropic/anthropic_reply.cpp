/*
 * Turns an already parsed Anthropic JSON value into the program's own types. A reply is read in
 * one pass over its content blocks, which gathers text and tool calls, and then its stop reason
 * and token counts are read from the same object. A refusal is a successful result with a Refused
 * stop, not an error; errors are kept for replies whose structure cannot be used. Error bodies
 * take a separate path that yields one line of text. Nothing is kept between calls.
 */
#include "agent/backends/anthropic/anthropic_wire.hpp"
#include "agent/backends/backend_texts.hpp"
#include "agent/backends/reply_values.hpp"

#include <fmt/format.h>

namespace vorlane::agent::backends {

namespace {

using nlohmann::json;

StopReason stop_reason(const json& reply) {
    // A reply with no stop reason counts as a normal end of turn, so its text is still delivered.
    const auto* reason = core::string_member(reply, "stop_reason");
    if (reason == nullptr || *reason == "end_turn" || *reason == "stop_sequence")
        return {StopReason::Kind::EndTurn, std::nullopt};
    if (*reason == "tool_use")
        return {StopReason::Kind::ToolUse, std::nullopt};
    if (*reason == "max_tokens")
        return {StopReason::Kind::MaxTokens, std::nullopt};
    if (*reason == "refusal") {
        // The text falls back in steps: the explanation, then the category, then the placeholder.
        // With only a category "x" the sentence ends in "request: x".
        const auto reason_text = refusal_reason(
            core::copy_of(core::string_at(reply, "/stop_details/explanation")), reply);
        return {StopReason::Kind::Refused,
                fmt::format(texts::kModelDeclined,
                            reason_text.value_or(std::string(texts::kNoReasonGiven)))};
    }
    // An unknown reason is not an error; its own word travels along as the detail.
    return {StopReason::Kind::Other, *reason};
}

TokenUsage usage(const json& reply) {
    const auto input = core::count_at(reply, "/usage/input_tokens");
    const auto written = core::count_at(reply, "/usage/cache_creation_input_tokens");
    const auto read = core::count_at(reply, "/usage/cache_read_input_tokens");
    // Anthropic counts cached tokens apart from input_tokens, so the total input is the sum of the
    // three. With 100 plain, 2000 written and 5000 read, the input is 7100; the 5000 given again
    // as the last field are already part of it and must not be added twice.
    return {sum_counts({input, written, read}), core::count_at(reply, "/usage/output_tokens"),
            read};
}

}  // namespace

Result<ModelReply, InferenceError> read_anthropic_reply(const json& reply) {
    const auto* content = core::find_member(reply, "content");
    if (content == nullptr || !content->is_array())
        return fail(unreadable_reply(texts::kNoContentList));

    ModelReply out;
    for (const auto& block : *content) {
        const auto* type = core::string_member(block, "type");
        // Blocks without a type, or of a type not handled below, are skipped rather than failing
        // the reply; they still reach the caller inside raw.
        if (type == nullptr)
            continue;
        if (*type == "text") {
            if (const auto* text = core::string_member(block, "text"))
                out.text += *text;
        } else if (*type == "tool_use") {
            const auto* id = core::string_member(block, "id");
            const auto* name = core::string_member(block, "name");
            if (id == nullptr || name == nullptr)
                return fail(unreadable_reply(texts::kToolCallNoIdOrName));
            const auto* input = core::find_member(block, "input");
            // Arguments that are missing or not an object become {}, so a tool call's arguments
            // are an object in every case.
            out.tool_calls.push_back(
                {*id, *name, input != nullptr && input->is_object() ? *input : json::object()});
        }
    }

    out.stop = stop_reason(reply);
    // This must follow the block loop: calls gathered before the refusal was known are dropped, so
    // a refused reply asks for no tool to be run.
    if (out.stop.kind == StopReason::Kind::Refused)
        out.tool_calls.clear();
    out.usage = usage(reply);
    if (!content->empty())
        out.raw = *content;
    return out;
}

std::optional<std::string> anthropic_error_message(const json& body) {
    const auto* error = core::find_member(body, "error");
    if (error == nullptr || !error->is_object())
        return std::nullopt;
    const auto* message = core::string_member(*error, "message");
    if (message == nullptr)
        return std::nullopt;
    const auto* type = core::string_member(*error, "type");
    std::string text = fmt::format("{}: {}", type != nullptr ? *type : "", *message);
    std::string_view rest = text;
    // Without a type the text starts as ": Overloaded" and is cut to "Overloaded". The loop also
    // removes any further ": " that the message itself begins with.
    while (rest.starts_with(": "))
        rest.remove_prefix(2);
    return std::string(rest);
}

std::optional<std::string> refusal_reason(const std::optional<std::string>& explanation,
                                          const json& reply) {
    if (explanation)
        return explanation;
    return core::copy_of(core::string_at(reply, "/stop_details/category"));
}

}  // namespace vorlane::agent::backends
