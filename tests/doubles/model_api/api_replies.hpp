#pragma once

// The three model APIs as the double speaks them: which one a request is for, and a model answer
// in each one's reply shape.

#include "scenario.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace vorlane::doubles {

enum class ModelApi { unknown, openai, anthropic, gemini };

// "openai", "anthropic", "gemini" or "unknown".
std::string_view api_name(ModelApi api);

// The API a request target is for: ".../chat/completions", ".../v1/messages" or
// ".../models/{model}:generateContent" (a query is ignored).
ModelApi api_of_target(std::string_view target);

// The API key a request carried: the bearer token, "x-api-key" or "x-goog-api-key".
std::string key_of_request(ModelApi api, const nlohmann::json& headers);

// The scripted answer (text, tool calls, stop reason, usage) as the API's reply body.
nlohmann::json answer_body(ModelApi api, const ScriptedReply& reply);

// The API's error body for `message`.
nlohmann::json error_body(ModelApi api, unsigned status, const std::string& message);

}  // namespace vorlane::doubles
