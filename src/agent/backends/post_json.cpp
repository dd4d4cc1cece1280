/*
 * Sends one JSON body to a model service and gives back the JSON of the answer or an
 * InferenceError. A transfer that yields no answer is turned into Unreachable here; whatever
 * answer does arrive goes to read_exchange_reply, together with the provider's error reader and
 * the key.
 */
#include "agent/backends/post_json.hpp"

#include "agent/backends/backend_texts.hpp"
#include "core/json_write.hpp"

namespace vorlane::agent::backends {

std::string_view transport_failure_detail(http::ErrorKind kind) {
    // Without a default label, compilers can warn when a new error kind is not listed; the return
    // after the switch covers values outside the enumeration.
    switch (kind) {
        case http::ErrorKind::timed_out:
            return texts::kTimedOut;
        case http::ErrorKind::connect_failed:
            return texts::kCouldNotConnect;
        case http::ErrorKind::body_too_large:
        case http::ErrorKind::body_unreadable:
            return texts::kBodyUnreadable;
        case http::ErrorKind::invalid_request:
        case http::ErrorKind::scheme_refused:
        case http::ErrorKind::too_many_redirects:
        case http::ErrorKind::cancelled:
        case http::ErrorKind::other:
            return texts::kRequestFailed;
    }
    return texts::kRequestFailed;
}

boost::asio::awaitable<Result<nlohmann::json, InferenceError>> post_json(
    std::string url, std::vector<http::Header> headers, http::Client client,
    const nlohmann::json& body, ErrorReader error_reader, std::optional<std::string> api_key) {
    std::vector<http::Header> all_headers;
    // The extra place is for Content-Type, which goes before the caller's headers.
    all_headers.reserve(headers.size() + 1);
    all_headers.push_back({"Content-Type", "application/json"});
    for (auto& header : headers)
        all_headers.push_back(std::move(header));
    // The reply limit is 64 << 20, that is 67,108,864 bytes.
    auto request = http::Request::post(std::move(url), std::move(all_headers),
                                       core::to_compact_json(body), kMaxReplyBytes);
    auto exchange = client.send(std::move(request));
    auto answer = co_await std::move(exchange);
    if (!answer)
        co_return fail(InferenceError{InferenceError::Kind::Unreachable,
                                      std::string(transport_failure_detail(answer.error().kind))});
    co_return read_exchange_reply(answer->status, answer->content_type, answer->body, error_reader,
                                  api_key);
}

}  // namespace vorlane::agent::backends
