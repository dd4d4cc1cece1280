/*
 * Reads a Chat Completions reply into a ModelReply, and the message out of an error body. The
 * first choice's message supplies the text and the tool calls; a refusal, then the presence of
 * calls, then the finish reason decides the stop. The raw copy is made last because it takes over
 * the ids of the calls that were kept. A missing choice, an unusable message or a call without a
 * name fails the whole reply.
 */
#include "agent/backends/backend_texts.hpp"
#include "agent/backends/openai/openai_wire.hpp"
#include "agent/backends/reply_values.hpp"
#include "core/json_read.hpp"
#include "core/white_space.hpp"

#include <fmt/format.h>

namespace vorlane::agent::backends {

namespace {

using nlohmann::json;

// The arguments of a call: an object as it is; a string holding a JSON object as that object; a
// blank string or any other type as {}; any other string as {"unparsed_arguments": text}.
json call_arguments(const json& call) {
    const auto* arguments = core::find_at(call, "/function/arguments");
    if (arguments == nullptr)
        return json::object();
    if (arguments->is_object())
        return *arguments;
    if (!arguments->is_string())
        return json::object();
    const auto& text = arguments->get_ref<const std::string&>();
    if (core::is_blank(text))
        return json::object();
    auto parsed = core::parse_json_strict(
        text, [](std::span<const std::string>, std::string_view) { return false; });
    if (parsed && parsed->is_object())
        return std::move(parsed).value();
    // Valid JSON that is no object ends here too: the text [1,2] becomes {"unparsed_arguments":
    // "[1,2]"}. The arguments stay an object, and what the model wrote is not lost.
    return {{"unparsed_arguments", text}};
}

// Gives one ToolCall per list element in list order, which raw_copy relies on to match them by
// index. A list that is missing or no array means no calls, not an error.
Result<std::vector<ToolCall>, InferenceError> read_tool_calls(const json& message) {
    std::vector<ToolCall> calls;
    const auto* list = core::find_member(message, "tool_calls");
    if (list == nullptr || !list->is_array())
        return calls;
    std::size_t position = 0;
    for (const auto& element : *list) {
        // Counts every element from 1, those with their own id included, so a third element
        // without an id becomes "call_3".
        ++position;
        const auto* name = core::string_at(element, "/function/name");
        if (name == nullptr)
            return fail(unreadable_reply(texts::kToolCallNoName));
        const auto* id = non_empty_string_member(element, "id");
        calls.push_back({id != nullptr ? *id : fmt::format("call_{}", position), *name,
                         call_arguments(element)});
    }
    return calls;
}

StopReason finish_reason_stop(const json& choice) {
    const auto* reason = core::string_member(choice, "finish_reason");
    // A reply without a finish reason is taken as a normal end; an unfamiliar one is kept by name
    // as the detail of Other.
    if (reason == nullptr || *reason == "stop")
        return {StopReason::Kind::EndTurn, std::nullopt};
    if (*reason == "length")
        return {StopReason::Kind::MaxTokens, std::nullopt};
    if (*reason == "content_filter")
        return {StopReason::Kind::Refused, std::string(texts::kContentFilter)};
    return {StopReason::Kind::Other, *reason};
}

// The message as it goes back in the next request: with a role, and with the ids of the reply's
// tool calls (made ones included) written into its tool-call list.
json raw_copy(const json& message, const std::vector<ToolCall>& calls) {
    // A null message becomes an object so that the role can be written into it.
    json copy = message.is_null() ? json::object() : message;
    if (!copy.contains("role"))
        copy["role"] = "assistant";
    auto* list = lookup_tool_calls(copy);
    if (list != nullptr && list->is_array()) {
        // Writing the ids back lets a later tool result's `tool_call_id` match a call in the
        // resent message, even where the id was made here. After a refusal `calls` is empty, so
        // the list stays as it came.
        for (std::size_t i = 0; i < calls.size() && i < list->size(); ++i) {
            if ((*list)[i].is_object())
                (*list)[i]["id"] = calls[i].id;
        }
    }
    return copy;
}

}  // namespace

Result<ModelReply, InferenceError> read_openai_reply(const json& reply) {
    const auto* choice = core::find_at(reply, "/choices/0");
    if (choice == nullptr)
        return fail(unreadable_reply(texts::kNoChoices));
    const auto* message = core::find_member(*choice, "message");
    // A message that is neither an object nor null could not be sent back as one message.
    if (message == nullptr || !(message->is_object() || message->is_null()))
        return fail(unreadable_reply(texts::kNoMessage));

    ModelReply out;
    if (const auto* content = non_empty_string_member(*message, "content"))
        out.text = *content;
    auto calls = read_tool_calls(*message);
    if (!calls)
        return fail(std::move(calls).error());
    out.tool_calls = std::move(calls).value();

    // A refusal outweighs any tool calls. They are cleared so that the reply does not ask for
    // tools while its stop says Refused; text already read is kept.
    if (const auto* refusal = non_empty_string_member(*message, "refusal")) {
        out.stop = {StopReason::Kind::Refused, *refusal};
        out.tool_calls.clear();
    } else if (!out.tool_calls.empty()) {
        out.stop = {StopReason::Kind::ToolUse, std::nullopt};
    } else {
        out.stop = finish_reason_stop(*choice);
    }

    out.usage.input_tokens = core::count_at(reply, "/usage/prompt_tokens");
    out.usage.output_tokens = core::count_at(reply, "/usage/completion_tokens");
    out.usage.cached_input_tokens =
        core::count_at(reply, "/usage/prompt_tokens_details/cached_tokens");
    out.raw = raw_copy(*message, out.tool_calls);
    return out;
}

std::optional<std::string> openai_error_message(const json& body) {
    const auto* error = core::find_member(body, "error");
    if (error == nullptr)
        return std::nullopt;
    if (error->is_string())
        return error->get<std::string>();
    if (const auto* message = core::string_member(*error, "message"))
        return *message;
    return std::nullopt;
}

// The pointer leads into `value` itself, so raw_copy can write ids through it; it must not be used
// once that member is removed or `value` is gone.
json* lookup_tool_calls(json& value) {
    if (!value.is_object())
        return nullptr;
    auto found = value.find("tool_calls");
    return found == value.end() ? nullptr : &*found;
}

}  // namespace vorlane::agent::backends
