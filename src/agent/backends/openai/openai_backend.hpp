#pragma once

#include "agent/backends/model_backend.hpp"
#include "http/client.hpp"

#include <optional>
#include <string>

namespace vorlane::agent::backends {

// The model API of any OpenAI-style Chat Completions service: "{base_url}/chat/completions",
// with "authorization: Bearer {key}" only when a key is held.
class OpenAiCompatibleBackend final : public ModelBackend {
  public:
    OpenAiCompatibleBackend(std::string base_url, std::string model,
                            std::optional<std::string> api_key, http::Client client)
        : base_url_(std::move(base_url)),
          model_(std::move(model)),
          api_key_(std::move(api_key)),
          client_(std::move(client)) {}

    boost::asio::awaitable<Result<ModelReply, InferenceError>> send(
        BackendRequest request) override;

  private:
    const std::string base_url_;  // without a trailing "/"
    const std::string model_;     // never empty
    const std::optional<std::string> api_key_;
    const http::Client client_;  // shared by every request of this object
};

}  // namespace vorlane::agent::backends
