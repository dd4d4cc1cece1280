/*
 * Builds the Chat Completions request body from the provider-neutral conversation. The system text
 * goes first, then each conversation entry is appended in order as one or more messages, and the
 * tools are added last if there are any.
 */
#include "agent/backends/backend_texts.hpp"
#include "agent/backends/openai/openai_wire.hpp"
#include "core/json_write.hpp"

#include <fmt/format.h>

namespace vorlane::agent::backends {

namespace {

using nlohmann::json;

// The arguments travel as a string that holds JSON, not as a nested object: {"a":1} is sent as
// "{\"a\":1}".
json built_tool_call(const ToolCall& call) {
    return {
        {"function", {{"arguments", core::to_compact_json(call.arguments)}, {"name", call.name}}},
        {"id", call.id},
        {"type", "function"}};
}

json assistant_message(const AssistantMessage& message) {
    // A kept raw message wins over `text` and `tool_calls`, so changing those fields has no effect
    // on the request while `raw` is set.
    if (message.raw)
        return *message.raw;
    json out = {{"content", message.text}, {"role", "assistant"}};
    // Without calls the member is left out entirely rather than sent as an empty list.
    if (!message.tool_calls.empty()) {
        json calls = json::array();
        for (const auto& call : message.tool_calls)
            calls.push_back(built_tool_call(call));
        out["tool_calls"] = std::move(calls);
    }
    return out;
}

void append_message(json& messages, const ChatMessage& message) {
    if (const auto* user = std::get_if<UserMessage>(&message)) {
        messages.push_back({{"content", user->text}, {"role", "user"}});
    } else if (const auto* assistant = std::get_if<AssistantMessage>(&message)) {
        messages.push_back(assistant_message(*assistant));
    } else {
        // Each result becomes a message of its own, tied to its call by `tool_call_id`: three
        // results give three "tool" messages, and none give no message.
        for (const auto& result : std::get<ToolResultsMessage>(message).results) {
            // The message built here has no error flag, so the content itself has to tell the
            // model that the call failed.
            const std::string content = result.is_error
                                            ? fmt::format(texts::kToolErrorPrefix, result.content)
                                            : result.content;
            messages.push_back(
                {{"content", content}, {"role", "tool"}, {"tool_call_id", result.call_id}});
        }
    }
}

json tool_object(const ToolSpec& tool) {
    return {{"function",
             {{"description", tool.description},
              {"name", tool.name},
              {"parameters", tool.input_schema}}},
            {"type", "function"}};
}

}  // namespace

json openai_request_body(std::string_view model, const BackendRequest& request) {
    json messages = json::array();
    if (!request.system.empty())
        messages.push_back({{"content", request.system}, {"role", "system"}});
    for (const auto& message : request.messages)
        append_message(messages, message);
    json body = {{"messages", std::move(messages)}, {"model", model}};
    if (!request.tools.empty()) {
        json tools = json::array();
        for (const auto& tool : request.tools)
            tools.push_back(tool_object(tool));
        body["tools"] = std::move(tools);
    }
    return body;
}

}  // namespace vorlane::agent::backends
