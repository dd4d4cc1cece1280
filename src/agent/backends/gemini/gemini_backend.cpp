/*
 * Sends one Gemini request as a coroutine: the body is built, posted with the key in a header, and
 * the answer is read, with failures passed through Gemini's own error mapping.
 */
#include "agent/backends/gemini/gemini_backend.hpp"

#include "agent/backends/gemini/gemini_wire.hpp"
#include "agent/backends/post_json.hpp"

namespace vorlane::agent::backends {

boost::asio::awaitable<Result<ModelReply, InferenceError>> GeminiBackend::send(
    BackendRequest request) {
    // A named local lives in the coroutine frame, so the body outlasts the awaited exchange even
    // if that only refers to it.
    const nlohmann::json body = gemini_request_body(request);
    std::string url =
        base_url_ + "/v1beta/models/" + gemini_model_path(model_) + ":generateContent";
    std::vector<http::Header> headers = {{"x-goog-api-key", api_key_}};
    auto exchange = post_json(std::move(url), std::move(headers), client_, body,
                              gemini_error_message, api_key_);
    auto reply = co_await std::move(exchange);
    if (!reply)
        co_return fail(gemini_exchange_error(std::move(reply).error()));
    co_return read_gemini_reply(*reply);
}

}  // namespace vorlane::agent::backends
