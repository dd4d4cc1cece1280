/*
 * Carries out one model request against a Chat Completions service: builds the body, posts it, and
 * reads the JSON that comes back, passing an exchange error on unchanged.
 */
#include "agent/backends/openai/openai_backend.hpp"

#include "agent/backends/openai/openai_wire.hpp"
#include "agent/backends/post_json.hpp"

namespace vorlane::agent::backends {

boost::asio::awaitable<Result<ModelReply, InferenceError>> OpenAiCompatibleBackend::send(
    BackendRequest request) {
    // Kept as a local of the coroutine because post_json takes the body by reference and needs it
    // until the await ends.
    const nlohmann::json body = openai_request_body(model_, request);
    std::vector<http::Header> headers;
    if (api_key_)
        headers.push_back({"authorization", "Bearer " + *api_key_});
    std::string url = base_url_ + "/chat/completions";
    auto exchange = post_json(std::move(url), std::move(headers), client_, body,
                              openai_error_message, api_key_);
    auto reply = co_await std::move(exchange);
    if (!reply)
        co_return fail(std::move(reply).error());
    co_return read_openai_reply(*reply);
}

}  // namespace vorlane::agent::backends
