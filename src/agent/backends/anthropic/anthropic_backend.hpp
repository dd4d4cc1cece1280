#pragma once

#include "agent/backends/model_backend.hpp"
#include "http/client.hpp"

#include <string>

namespace vorlane::agent::backends {

// The Anthropic Messages API: "{base_url}/v1/messages" with "x-api-key", "anthropic-version" and,
// for the models that take the server-side fallback, "anthropic-beta".
class AnthropicBackend final : public ModelBackend {
  public:
    AnthropicBackend(std::string base_url, std::string model, std::string api_key,
                     http::Client client)
        : base_url_(std::move(base_url)),
          model_(std::move(model)),
          api_key_(std::move(api_key)),
          client_(std::move(client)) {}

    boost::asio::awaitable<Result<ModelReply, InferenceError>> send(
        BackendRequest request) override;

  private:
    const std::string base_url_;  // without a trailing "/"
    const std::string model_;     // never empty
    const std::string api_key_;   // never blank
    const http::Client client_;   // shared by every request of this object
};

}  // namespace vorlane::agent::backends
