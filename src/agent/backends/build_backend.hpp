#pragma once

#include "agent/backends/model_backend.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "core/secret_store.hpp"
#include "core/settings.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

// Making the backend object of one chat message from the settings and the stored key.
namespace vorlane::agent::backends {

// The time limits of every model request.
struct BackendLimits {
    std::chrono::milliseconds total_timeout{300'000};  // the whole request, reply body included
    std::chrono::milliseconds connect_timeout{15'000};
};

// What the backend's HTTPS client runs on.
struct BackendEnvironment {
    boost::asio::any_io_executor reactor;  // the runtime's task executor, which drives transfers
    BackendLimits limits{};
    // PEM certificates trusted besides the system's; only tests against a local server set it.
    std::optional<std::filesystem::path> extra_ca_file;
};

// The secret store's own error or the plain-http refusal, or the InferenceError of a backend that
// cannot be made.
using BuildBackendError = std::variant<core::IpcError, InferenceError>;

// The backend for `settings` (a copy taken once per chat message); its replies and errors never
// carry the key (key_redaction.hpp). Fails with the store's error when the key cannot be read;
// with Agent "Plain http is used only for a server on this machine; use https for {host}." for
// a plain-http address that is not loopback; with Rejected "No model is set. Choose one in
// Settings." for an OpenAI-style backend without a model; with KeyRejected "No API key is stored
// for this backend" for Gemini or Anthropic without a key (a blank stored key counts as none);
// with Unreachable when the HTTPS client cannot be made. Only the first failure is reported, and
// nothing is sent.
Result<std::shared_ptr<ModelBackend>, BuildBackendError> build_backend(
    const core::InferenceSettings& settings, core::SecretStore& secrets,
    const BackendEnvironment& environment);

}  // namespace vorlane::agent::backends
