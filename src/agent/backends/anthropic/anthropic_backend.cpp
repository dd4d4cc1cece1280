/*
 * Sends one request to the Messages API and returns the parsed reply: the body is built from the
 * model and the request, post_json() carries it, and read_anthropic_reply() reads the result. A
 * failure of the exchange is passed on unchanged.
 */
#include "agent/backends/anthropic/anthropic_backend.hpp"

#include "agent/backends/anthropic/anthropic_wire.hpp"
#include "agent/backends/post_json.hpp"

namespace vorlane::agent::backends {

boost::asio::awaitable<Result<ModelReply, InferenceError>> AnthropicBackend::send(
    BackendRequest request) {
    const nlohmann::json body = build_anthropic_body(model_, request);
    std::vector<http::Header> headers = {{"x-api-key", api_key_},
                                         {"anthropic-version", std::string(kAnthropicVersion)}};
    if (uses_server_fallback(model_))
        headers.push_back({"anthropic-beta", std::string(kAnthropicFallbackBeta)});
    // base_url_ carries no trailing slash, so the join yields exactly one.
    std::string url = base_url_ + "/v1/messages";
    auto exchange = post_json(std::move(url), std::move(headers), client_, body,
                              anthropic_error_message, api_key_);
    auto reply = co_await std::move(exchange);
    if (!reply)
        co_return fail(std::move(reply).error());
    co_return read_anthropic_reply(*reply);
}

}  // namespace vorlane::agent::backends
