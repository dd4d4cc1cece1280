/*
 * Judges a received reply without touching the network. The body is decoded and parsed once,
 * whatever the status; the status then decides whether a parse failure is itself the error or
 * merely means that the raw text gets quoted.
 */
#include "agent/backends/exchange_reply.hpp"

#include "agent/backends/backend_texts.hpp"
#include "agent/backends/body_text.hpp"
#include "agent/backends/key_redaction.hpp"
#include "core/json_read.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"

#include <fmt/format.h>

namespace vorlane::agent::backends {

namespace {

// Providers' replies are read leniently: a key given twice keeps its last value.
Result<nlohmann::json, std::string> parse_reply(std::string_view text) {
    return core::parse_json_strict(
        text, [](std::span<const std::string>, std::string_view) { return false; });
}

}  // namespace

InferenceError::Kind status_error_kind(long status) {
    using Kind = InferenceError::Kind;
    if (status == 401 || status == 403)
        return Kind::KeyRejected;
    // 402 means payment is due, which fits the quota half of the RateLimited sentence.
    if (status == 402 || status == 429)
        return Kind::RateLimited;
    if (status == 408 || (status >= 500 && status <= 599))
        return Kind::Unavailable;
    return Kind::Rejected;
}

Result<nlohmann::json, InferenceError> read_exchange_reply(
    long status, std::string_view content_type, std::string_view body,
    const ErrorReader& error_reader, const std::optional<std::string>& api_key) {
    const std::string text = decode_body_text(body, content_type);
    auto parsed = parse_reply(text);
    if (status >= 200 && status <= 299) {
        if (!parsed)
            return fail(InferenceError{InferenceError::Kind::UnreadableReply,
                                       fmt::format(texts::kNotJson, parsed.error())});
        return std::move(parsed).value();
    }
    std::optional<std::string> message;
    // An error body that is not JSON, such as a proxy's HTML page, is no failure of its own; it
    // falls through to the quoted text.
    if (parsed)
        message = error_reader(*parsed);
    if (message) {
        message = redact_key(std::move(*message), api_key);
    } else {
        // Redaction comes before the cut: a key starting at character 290 would otherwise be split
        // at 300, and its remaining piece would no longer match the key.
        const auto quoted = redact_key(std::string(core::trim_white_space(text)), api_key);
        message = core::truncate_chars(quoted, kQuotedBodyChars);
    }
    return fail(InferenceError{status_error_kind(status),
                               fmt::format(texts::kHttpStatus, status, *message)});
}

}  // namespace vorlane::agent::backends
