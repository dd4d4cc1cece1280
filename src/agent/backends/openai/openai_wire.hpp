#pragma once

#include "agent/backends/model_backend.hpp"
#include "base/result.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// The OpenAI-style Chat Completions API in JSON: the request body, the reading of a reply and of
// an error body. No input or output.
namespace vorlane::agent::backends {

// {"messages", "model", "tools"}: the system message when the system text is not empty, then the
// conversation (a kept raw message exactly as kept), then the model, then the tools when there
// are any.
nlohmann::json openai_request_body(std::string_view model, const BackendRequest& request);

// The ModelReply of a successful reply, or UnreadableReply when it has no first choice, no
// message, or a tool call without a name.
Result<ModelReply, InferenceError> read_openai_reply(const nlohmann::json& reply);

// The provider's message in an error body: `error` when it is a string, else `error.message` when
// that is a string, else nothing.
std::optional<std::string> openai_error_message(const nlohmann::json& body);

// The `tool_calls` member of `value`, or nullptr when `value` is no object or has none.
nlohmann::json* lookup_tool_calls(nlohmann::json& value);

}  // namespace vorlane::agent::backends
