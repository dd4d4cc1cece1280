#pragma once

#include "agent/backends/model_backend.hpp"
#include "base/result.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// The Anthropic Messages API in JSON: the request body, the reading of a reply and of an error
// body. No input or output.
namespace vorlane::agent::backends {

// The API version every request names, and the beta that the server-side fallback needs.
inline constexpr std::string_view kAnthropicVersion = "2026-10-21";
inline constexpr std::string_view kAnthropicFallbackBeta = "server-side-fallback-2026-07-01";
// Tokens a reply may use.
inline constexpr std::uint64_t kAnthropicMaxTokens = 16000;

// Whether `model` (compared whole, case included) takes the server-side fallback.
bool uses_server_fallback(std::string_view model);

// {"cache_control", "fallbacks", "max_tokens", "messages", "model", "system", "tools"}, with
// "fallbacks" only for the fallback models, "system" only for a system text that is not empty and
// "tools" only when there are tools. One message object per conversation entry.
nlohmann::json build_anthropic_body(std::string_view model, const BackendRequest& request);

// The ModelReply of a successful reply, or UnreadableReply when the reply has no content list or
// a tool use without a string id or name.
Result<ModelReply, InferenceError> read_anthropic_reply(const nlohmann::json& reply);

// The provider's message in an error body: "{type}: {message}" of its `error` object, or the
// message alone when the type is missing or empty; nothing when `error.message` is no string.
std::optional<std::string> anthropic_error_message(const nlohmann::json& body);

// `explanation` when given, else the string at /stop_details/category of `reply`, else nothing.
std::optional<std::string> refusal_reason(const std::optional<std::string>& explanation,
                                          const nlohmann::json& reply);

}  // namespace vorlane::agent::backends
