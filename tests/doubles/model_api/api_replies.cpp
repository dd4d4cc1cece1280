/*
 * Builds replies in the shapes of three model APIs from one scripted answer, and tells from a
 * request's path and headers which API and key it uses. api_of_target yields the ModelApi value
 * that the other public functions switch on; answer_body passes the script to that API's builder,
 * and error_body gives the matching error shape. Nothing here keeps state or sends anything, so
 * the HTTP status line is left to the caller.
 */
#include "api_replies.hpp"

namespace vorlane::doubles {

namespace {

using nlohmann::json;

// Lets a script override single token counts: a usage of {"input": 50} gives 50 for input and
// leaves output at its fallback of 7. A value of another type, such as a string, makes get()
// throw.
std::uint64_t count(const ScriptedReply& reply, const char* name, std::uint64_t fallback) {
    if (!reply.usage || !reply.usage->contains(name))
        return fallback;
    return (*reply.usage)[name].get<std::uint64_t>();
}

json openai_answer(const ScriptedReply& reply) {
    // Without text, the content is an explicit null, not a missing key.
    json message = {{"role", "assistant"}, {"content", reply.text ? json(*reply.text) : json()}};
    if (!reply.tool_calls.empty()) {
        json calls = json::array();
        for (std::size_t i = 0; i < reply.tool_calls.size(); ++i) {
            const auto& call = reply.tool_calls[i];
            // The made-up id uses the call's place in the list: if the first of two calls has its
            // own id, the second still becomes "call_double_2". The arguments go out as a string
            // of JSON text, while the other two builders embed the JSON value itself.
            calls.push_back(
                {{"id", call.id.value_or("call_double_" + std::to_string(i + 1))},
                 {"type", "function"},
                 {"function", {{"name", call.name}, {"arguments", call.arguments.dump()}}}});
        }
        message["tool_calls"] = std::move(calls);
    }
    // A scripted finish wins; otherwise the presence of tool calls decides.
    const std::string finish =
        reply.finish.value_or(reply.tool_calls.empty() ? "stop" : "tool_calls");
    return {
        {"id", "chatcmpl-double"},
        {"object", "chat.completion"},
        {"choices", json::array({{{"index", 0}, {"message", message}, {"finish_reason", finish}}})},
        {"usage",
         {{"prompt_tokens", count(reply, "input", 12)},
          {"completion_tokens", count(reply, "output", 7)},
          {"prompt_tokens_details", {{"cached_tokens", count(reply, "cached", 0)}}}}}};
}

// Text and tool calls share one content list, text first. A script with neither gives an empty
// list.
json anthropic_answer(const ScriptedReply& reply) {
    json content = json::array();
    if (reply.text)
        content.push_back({{"type", "text"}, {"text", *reply.text}});
    for (std::size_t i = 0; i < reply.tool_calls.size(); ++i) {
        const auto& call = reply.tool_calls[i];
        content.push_back({{"type", "tool_use"},
                           {"id", call.id.value_or("toolu_double_" + std::to_string(i + 1))},
                           {"name", call.name},
                           {"input", call.arguments}});
    }
    const std::string finish =
        reply.finish.value_or(reply.tool_calls.empty() ? "end_turn" : "tool_use");
    return {{"id", "msg_double"},
            {"type", "message"},
            {"role", "assistant"},
            {"content", std::move(content)},
            {"stop_reason", finish},
            {"usage",
             {{"input_tokens", count(reply, "input", 12)},
              {"output_tokens", count(reply, "output", 7)},
              {"cache_read_input_tokens", count(reply, "cached", 0)}}}};
}

json gemini_answer(const ScriptedReply& reply) {
    json parts = json::array();
    if (reply.text)
        parts.push_back({{"text", *reply.text}});
    for (const auto& call : reply.tool_calls) {
        json function = {{"name", call.name}, {"args", call.arguments}};
        // The id is left out unless scripted, where the other builders make one up.
        if (call.id)
            function["id"] = *call.id;
        parts.push_back({{"functionCall", std::move(function)}});
    }
    // The default finish reason is "STOP" even when there are tool calls, unlike in the other two
    // builders.
    return {
        {"candidates", json::array({{{"content", {{"role", "model"}, {"parts", std::move(parts)}}},
                                     {"finishReason", reply.finish.value_or("STOP")}}})},
        {"usageMetadata",
         {{"promptTokenCount", count(reply, "input", 12)},
          {"candidatesTokenCount", count(reply, "output", 7)},
          {"cachedContentTokenCount", count(reply, "cached", 0)}}}};
}

// Reading a missing key of a const json object is undefined behaviour, so the contains() test has
// to come first. Names match exactly, and the callers here ask for lower-case ones.
std::string header(const json& headers, const char* name) {
    return headers.contains(name) ? headers[name].get<std::string>() : std::string();
}

}  // namespace

std::string_view api_name(ModelApi api) {
    switch (api) {
        case ModelApi::openai:
            return "openai";
        case ModelApi::anthropic:
            return "anthropic";
        case ModelApi::gemini:
            return "gemini";
        case ModelApi::unknown:
            break;
    }
    return "unknown";
}

ModelApi api_of_target(std::string_view target) {
    // Without a '?', find returns npos and substr keeps the whole target.
    const auto path = target.substr(0, target.find('?'));
    // Only the end of the path is compared, so a client may put any base path in front.
    if (path.ends_with("/chat/completions"))
        return ModelApi::openai;
    if (path.ends_with("/v1/messages"))
        return ModelApi::anthropic;
    // "/v1beta/models/m:generateContent?x=1" is gemini, while a path ending in
    // ":streamGenerateContent" stays unknown.
    if (path.ends_with(":generateContent") && path.find("/models/") != std::string_view::npos)
        return ModelApi::gemini;
    return ModelApi::unknown;
}

std::string key_of_request(ModelApi api, const json& headers) {
    switch (api) {
        case ModelApi::openai: {
            const std::string value = header(headers, "authorization");
            // 7 is the length of "Bearer ". Another scheme, or "bearer" in lower case, gives an
            // empty key.
            return value.starts_with("Bearer ") ? value.substr(7) : std::string();
        }
        case ModelApi::anthropic:
            return header(headers, "x-api-key");
        case ModelApi::gemini:
            return header(headers, "x-goog-api-key");
        case ModelApi::unknown:
            break;
    }
    return {};
}

json answer_body(ModelApi api, const ScriptedReply& reply) {
    switch (api) {
        case ModelApi::openai:
            return openai_answer(reply);
        case ModelApi::anthropic:
            return anthropic_answer(reply);
        case ModelApi::gemini:
            return gemini_answer(reply);
        case ModelApi::unknown:
            break;
    }
    // The 404 does not show in this body, because an unknown API gets the same error shape as
    // openai, which has no status field.
    return error_body(api, 404, "the model API double serves no API at this path");
}

// Only the gemini shape carries `status`; for the others it has no effect on the result.
json error_body(ModelApi api, unsigned status, const std::string& message) {
    switch (api) {
        case ModelApi::anthropic:
            return {{"type", "error"}, {"error", {{"type", "double_error"}, {"message", message}}}};
        case ModelApi::gemini:
            return {
                {"error", {{"code", status}, {"message", message}, {"status", "DOUBLE_ERROR"}}}};
        case ModelApi::openai:
        case ModelApi::unknown:
            break;
    }
    return {{"error", {{"message", message}, {"type", "double_error"}}}};
}

}  // namespace vorlane::doubles
