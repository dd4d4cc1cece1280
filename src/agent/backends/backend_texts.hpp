#pragma once

#include <string_view>

// Every text the model backends show or send of their own: the sentences of InferenceError, the
// short details placed inside their parentheses, and the placeholders written into requests.
namespace vorlane::agent::backends::texts {

// The sentence of each InferenceError kind, in kind order; "{}" takes the detail.
inline constexpr std::string_view kKeyRejected =
    "The inference provider rejected the API key. Check it in Settings. ({})";
inline constexpr std::string_view kRateLimited =
    "The inference provider is rate limiting or out of quota. ({})";
inline constexpr std::string_view kUnavailable =
    "The inference provider is unavailable. Try again shortly. ({})";
inline constexpr std::string_view kRejected = "The inference provider rejected the request. ({})";
inline constexpr std::string_view kUnreachable = "Could not reach the inference provider. ({})";
inline constexpr std::string_view kUnreadableReply =
    "The inference provider sent a reply that could not be read. ({})";

// Making a backend.
inline constexpr std::string_view kNoModel = "No model is set. Choose one in Settings.";
inline constexpr std::string_view kNoKey = "No API key is stored for this backend";
inline constexpr std::string_view kNotAModelApi = "This backend is an agent, not a model API.";
// The host of a plain-http base address that is not on this machine.
inline constexpr std::string_view kPlainHttpRefused =
    "Plain http is used only for a server on this machine; use https for {}.";

// Details of a failed exchange.
inline constexpr std::string_view kTimedOut = "the request timed out";
inline constexpr std::string_view kCouldNotConnect = "could not connect";
inline constexpr std::string_view kBodyUnreadable = "the reply was not readable";
inline constexpr std::string_view kRequestFailed = "the request failed";
inline constexpr std::string_view kNotJson = "the reply was not JSON: {}";
inline constexpr std::string_view kHttpStatus = "HTTP {}: {}";
// What an API key echoed by a provider is replaced with.
inline constexpr std::string_view kKeyPlaceholder = "[key]";

// Replies the backends cannot interpret.
inline constexpr std::string_view kNoChoices = "the reply had no choices";
inline constexpr std::string_view kNoMessage = "the reply had no message";
inline constexpr std::string_view kToolCallNoName = "a tool call had no name";
inline constexpr std::string_view kNoContentList = "the reply had no content list";
inline constexpr std::string_view kToolCallNoIdOrName = "a tool call had no id or no name";
inline constexpr std::string_view kFunctionCallNoName = "a function call had no name";

// Stop reasons.
inline constexpr std::string_view kContentFilter = "The reply was withheld by a content filter.";
inline constexpr std::string_view kModelDeclined = "The model declined this request: {}";
inline constexpr std::string_view kNoReasonGiven = "no reason given";
inline constexpr std::string_view kRequestBlocked = "The request was blocked: {}";
inline constexpr std::string_view kModelStopped = "The model stopped: {}";

// Written into requests.
inline constexpr std::string_view kNoReply = "(no reply)";
inline constexpr std::string_view kToolErrorPrefix = "Error: {}";

}  // namespace vorlane::agent::backends::texts
