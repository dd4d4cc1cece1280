#pragma once

#include "agent/backends/model_backend.hpp"
#include "http/client.hpp"

#include <string>

namespace vorlane::agent::backends {

// The Gemini generateContent API: "{base_url}/v1beta/models/{model}:generateContent" with the key
// in "x-goog-api-key".
class GeminiBackend final : public ModelBackend {
  public:
    GeminiBackend(std::string base_url, std::string model, std::string api_key, http::Client client)
        : base_url_(std::move(base_url)),
          model_(std::move(model)),
          api_key_(std::move(api_key)),
          client_(std::move(client)) {}

    boost::asio::awaitable<Result<ModelReply, InferenceError>> send(
        BackendRequest request) override;

  private:
    const std::string base_url_;  // without a trailing "/"
    const std::string model_;     // never empty; may carry a "models/" prefix
    const std::string api_key_;   // never blank
    const http::Client client_;   // shared by every request of this object
};

}  // namespace vorlane::agent::backends
