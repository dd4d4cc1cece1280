/*
 * Writes a conversation as Gemini request JSON. Each message becomes one entry of contents, in
 * order, while the system text and the tools go into fields of their own and are left out when
 * empty. Tool calls and tool results share one rule for ids, so both sides of a call either carry
 * the id or omit it. The model name is escaped separately, for use in the URL.
 */
#include "agent/backends/gemini/gemini_wire.hpp"

namespace vorlane::agent::backends {

namespace {

using nlohmann::json;

// Ids this backend made are left out; every other id, an empty one included, is written.
void put_id(json& object, const std::string& id) {
    // A made-up id means nothing to the provider, so the pair is then left to be matched by name
    // and order.
    if (!id.starts_with(kLocalCallPrefix))
        object["id"] = id;
}

json function_call_part(const ToolCall& call) {
    json function = {{"args", call.arguments}, {"name", call.name}};
    put_id(function, call.id);
    return {{"functionCall", std::move(function)}};
}

json function_response_part(const ToolResult& result) {
    json response = json::object();
    // The key itself tells the model how the tool ended: a failed call is sent as {"error": ...},
    // a successful one as {"result": ...}.
    response[result.is_error ? "error" : "result"] = result.content;
    json function = {{"name", result.name}, {"response", std::move(response)}};
    put_id(function, result.call_id);
    return {{"functionResponse", std::move(function)}};
}

json content_entry(const ChatMessage& message) {
    if (const auto* user = std::get_if<UserMessage>(&message))
        return {{"parts", json::array({{{"text", user->text}}})}, {"role", "user"}};
    if (const auto* assistant = std::get_if<AssistantMessage>(&message)) {
        // The provider's own content goes back unchanged, so parts that this program does not
        // model survive the round trip. Text and tool_calls are ignored in that case.
        if (assistant->raw)
            return *assistant->raw;
        json parts = json::array();
        if (!assistant->text.empty())
            parts.push_back({{"text", assistant->text}});
        for (const auto& call : assistant->tool_calls)
            parts.push_back(function_call_part(call));
        // An assistant turn with neither text nor calls still gets one empty text part, so that
        // parts is never an empty list here.
        if (parts.empty())
            parts.push_back({{"text", ""}});
        return {{"parts", std::move(parts)}, {"role", "model"}};
    }
    json parts = json::array();
    // Results are the last alternative, so std::get would throw for a new message type that has no
    // branch above. All results of one message share a single user entry.
    for (const auto& result : std::get<ToolResultsMessage>(message).results)
        parts.push_back(function_response_part(result));
    return {{"parts", std::move(parts)}, {"role", "user"}};
}

}  // namespace

json gemini_request_body(const BackendRequest& request) {
    json contents = json::array();
    for (const auto& message : request.messages)
        contents.push_back(content_entry(message));
    json body = {{"contents", std::move(contents)},
                 {"generationConfig", {{"maxOutputTokens", kGeminiMaxOutputTokens}}}};
    if (!request.system.empty())
        body["systemInstruction"] = {{"parts", json::array({{{"text", request.system}}})}};
    if (!request.tools.empty()) {
        json declarations = json::array();
        for (const auto& tool : request.tools)
            declarations.push_back({{"description", tool.description},
                                    {"name", tool.name},
                                    {"parametersJsonSchema", tool.input_schema}});
        body["tools"] = json::array({{{"functionDeclarations", std::move(declarations)}}});
    }
    return body;
}

std::string gemini_model_path(std::string_view model) {
    // The URL already contains "models/", so the prefix is removed, even when repeated:
    // "models/models/x" gives "x".
    while (model.starts_with("models/"))
        model.remove_prefix(7);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : model) {
        // The unsigned value keeps bytes above 0x7F from becoming negative, which would break the
        // table index below.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // High half first, then low: a space is 0x20 and gives "%20". A "/" is escaped too, so
            // "a/b" becomes "a%2Fb" and stays one path segment.
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace vorlane::agent::backends
