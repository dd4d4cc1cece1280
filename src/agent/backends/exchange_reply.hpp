#pragma once

#include "agent/backends/model_backend.hpp"
#include "base/result.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The part of a model request that needs no network: what a reply with a status, a Content-Type
// and a body means, and how a failure reads. post_json hands the received reply to it.
namespace vorlane::agent::backends {

// A provider's reader of its error bodies: the provider's own message, or nothing when the body
// does not hold one where this provider puts it. Must not throw.
using ErrorReader = std::function<std::optional<std::string>(const nlohmann::json& body)>;

// Error replies quote at most this many characters of a body that holds no readable message.
inline constexpr std::size_t kQuotedBodyChars = 300;

// The kind of error a status outside 200-299 gives: 401/403 KeyRejected, 402/429 RateLimited,
// 408 and 500-599 Unavailable, anything else Rejected.
InferenceError::Kind status_error_kind(long status);

// The reply as one JSON value for a 2xx status, else the error it stands for. The body is decoded
// by its Content-Type first. An error quotes the provider's message (from `error_reader`) unchanged
// or the trimmed body cut to kQuotedBodyChars characters, after "HTTP {status}: "; the API key,
// should the provider echo it, is replaced by "[key]" before anything is cut.
Result<nlohmann::json, InferenceError> read_exchange_reply(
    long status, std::string_view content_type, std::string_view body,
    const ErrorReader& error_reader, const std::optional<std::string>& api_key);

}  // namespace vorlane::agent::backends
