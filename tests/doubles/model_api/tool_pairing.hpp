#pragma once

// The check the OpenAI-style and Anthropic APIs make of every conversation they are sent: each tool
// call of an assistant message is answered by a tool result right after it. Gemini makes no such
// check.

#include "api_replies.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vorlane::doubles {

// The API's 400 message when a tool call of `body` has no result right after its message, else
// nothing. A body that is not a conversation passes.
std::optional<std::string> unanswered_tool_calls(ModelApi api, const nlohmann::json& body);

}  // namespace vorlane::doubles
