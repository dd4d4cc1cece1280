#pragma once

#include "agent/backends/model_backend.hpp"
#include "base/result.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// The Gemini generateContent API in JSON: the request body, the model's place in the address, the
// reading of a reply and of an error body. No input or output.
namespace vorlane::agent::backends {

// Tokens a reply may use.
inline constexpr std::uint64_t kGeminiMaxOutputTokens = 32768;
// The start of a call id that a reply of this backend made itself; such ids are never sent.
inline constexpr std::string_view kLocalCallPrefix = "local-call-";

// {"contents", "generationConfig", "systemInstruction", "tools"}, with "systemInstruction" only for
// a system text that is not empty and "tools" (one object holding every declaration) only when
// there are tools. One content entry per conversation entry, never merged.
nlohmann::json gemini_request_body(const BackendRequest& request);

// The model id as it stands in the address: every leading "models/" removed, then
// percent-encoded so that nothing in it can change the address's path.
std::string gemini_model_path(std::string_view model);

// The ModelReply of a successful reply (a blocked prompt included), or UnreadableReply when a
// function call is not a non-empty object with a string name.
Result<ModelReply, InferenceError> read_gemini_reply(const nlohmann::json& reply);

// The provider's message in an error body: "{status} {message}" of its `error` object, trimmed,
// or nothing when `error.message` is no string.
std::optional<std::string> gemini_error_message(const nlohmann::json& body);

// A Rejected error whose detail names the API key becomes KeyRejected; others stay as they are.
InferenceError gemini_exchange_error(InferenceError error);

}  // namespace vorlane::agent::backends
