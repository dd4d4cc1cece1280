/*
 * Looks for tool calls that a conversation leaves unanswered and words the refusal the way the
 * addressed API does. The messages are taken from the request body and handed to the check for
 * that API; both checks collect the ids of a message's calls, strike out those with a result in
 * the place the API demands, and report what remains. Only the first offending message is
 * reported, and parts of an unexpected shape are mostly skipped.
 */
#include "tool_pairing.hpp"

#include <set>

namespace vorlane::doubles {

namespace {

using nlohmann::json;

// Points into `body`, so the result is valid only as long as the body is. Null means there is no
// message list to check.
const json* messages_of(const json& body) {
    if (!body.is_object())
        return nullptr;
    const auto found = body.find("messages");
    return found != body.end() && found->is_array() ? &*found : nullptr;
}

// The set makes the order alphabetical and drops duplicates, so the message is the same whatever
// order the calls came in.
std::string joined(const std::set<std::string>& ids) {
    std::string text;
    for (const auto& id : ids)
        text += (text.empty() ? "" : ", ") + id;
    return text;
}

// Chat Completions: the tool messages that follow an assistant message must answer every one of
// its tool_calls.
std::optional<std::string> openai_unanswered(const json& messages) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const json& message = messages[i];
        if (!message.is_object() || message.value("role", "") != "assistant" ||
            !message.contains("tool_calls") || !message["tool_calls"].is_array())
            continue;
        std::set<std::string> waiting;
        for (const auto& call : message["tool_calls"])
            if (call.is_object() && call.contains("id") && call["id"].is_string())
                waiting.insert(call["id"].get<std::string>());
        // The run ends at the first message that is not a tool message. With calls a and b
        // followed by tool a, user, tool b, the id b is still waiting and gets reported.
        for (std::size_t j = i + 1; j < messages.size() && messages[j].is_object() &&
                                    messages[j].value("role", "") == "tool";
             ++j)
            waiting.erase(messages[j].value("tool_call_id", ""));
        if (!waiting.empty())
            return "An assistant message with 'tool_calls' must be followed by tool messages "
                   "responding to each 'tool_call_id'. The following tool_call_ids did not have "
                   "response messages: " +
                   joined(waiting);
    }
    return std::nullopt;
}

// Collects the ids of one kind of block. Content that is a plain string has no blocks and gives an
// empty set.
std::set<std::string> blocks_of(const json& message, const char* type, const char* id_member) {
    std::set<std::string> ids;
    if (!message.is_object() || !message.contains("content") || !message["content"].is_array())
        return ids;
    for (const auto& block : message["content"])
        if (block.is_object() && block.value("type", "") == type && block.contains(id_member) &&
            block[id_member].is_string())
            ids.insert(block[id_member].get<std::string>());
    return ids;
}

// Messages: the user message right after an assistant message must hold a tool_result block for
// each of its tool_use blocks.
std::optional<std::string> anthropic_unanswered(const json& messages) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
        std::set<std::string> waiting = blocks_of(messages[i], "tool_use", "id");
        if (waiting.empty())
            continue;
        // Only the very next message counts, so a result one message later does not help. When the
        // calls are in the last message, all their ids stay waiting.
        if (i + 1 < messages.size())
            for (const auto& id : blocks_of(messages[i + 1], "tool_result", "tool_use_id"))
                waiting.erase(id);
        if (!waiting.empty())
            return "messages." + std::to_string(i) +
                   ": `tool_use` ids were found without `tool_result` blocks immediately after: " +
                   joined(waiting) +
                   ". Each `tool_use` block must have a corresponding `tool_result` block in the "
                   "next message.";
    }
    return std::nullopt;
}

}  // namespace

// Other APIs pass unchecked, as does a body without a message list.
std::optional<std::string> unanswered_tool_calls(ModelApi api, const json& body) {
    const json* messages = messages_of(body);
    if (messages == nullptr)
        return std::nullopt;
    if (api == ModelApi::openai)
        return openai_unanswered(*messages);
    if (api == ModelApi::anthropic)
        return anthropic_unanswered(*messages);
    return std::nullopt;
}

}  // namespace vorlane::doubles
