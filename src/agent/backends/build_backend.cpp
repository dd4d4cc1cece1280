/*
 * Builds a ready-to-use model backend from the settings, or reports the first reason why it
 * cannot. Control runs through a fixed series of checks: key lookup, address, model, key presence,
 * then the HTTP client. Only when all have passed is the object for the backend kind made. That
 * object is finally wrapped so that the key is kept out of what it returns. The key is therefore
 * needed twice, once by the backend and once by the wrapper.
 */
#include "agent/backends/build_backend.hpp"

#include "agent/backends/anthropic/anthropic_backend.hpp"
#include "agent/backends/backend_defaults.hpp"
#include "agent/backends/backend_texts.hpp"
#include "agent/backends/base_address.hpp"
#include "agent/backends/gemini/gemini_backend.hpp"
#include "agent/backends/key_redaction.hpp"
#include "agent/backends/openai/openai_backend.hpp"
#include "core/client_identity.hpp"
#include "core/white_space.hpp"
#include "http/client.hpp"

namespace vorlane::agent::backends {

namespace {

using core::BackendKind;

// Redirects a request may follow, never to another origin: the key, and the conversation in the
// body, stay with the host the user chose.
constexpr unsigned kMaxRedirects = 10;

Failure<BuildBackendError> inference_failure(InferenceError::Kind kind, std::string_view detail) {
    return fail(BuildBackendError(InferenceError{kind, std::string(detail)}));
}

http::ClientOptions client_options(const BackendEnvironment& environment) {
    http::ClientOptions options;
    options.user_agent = core::user_agent();
    options.total_timeout = environment.limits.total_timeout;
    options.connect_timeout = environment.limits.connect_timeout;
    // The false is what forbids redirects to another origin.
    options.redirects = {kMaxRedirects, false};
    // Local model servers speak plain http; every other host only https.
    options.allow_loopback_http = true;
    options.extra_ca_file = environment.extra_ca_file;
    return options;
}

}  // namespace

Result<std::shared_ptr<ModelBackend>, BuildBackendError> build_backend(
    const core::InferenceSettings& settings, core::SecretStore& secrets,
    const BackendEnvironment& environment) {
    const auto key_name = core::api_key_name(settings.kind);
    // A kind without a key name is the delegated agent, so the store is never asked about it.
    if (!key_name)
        return inference_failure(InferenceError::Kind::Rejected, texts::kNotAModelApi);
    auto stored = secrets.get(*key_name);
    // A store that failed is told apart from one that holds no key: this returns the store's own
    // error, while a missing key is judged further down.
    if (!stored)
        return fail(BuildBackendError(std::move(stored).error()));

    if (auto refusal = plain_http_refusal(settings))
        return fail(BuildBackendError(core::IpcError::agent(std::move(*refusal))));

    std::string model(core::trim_white_space(settings.model));
    if (model.empty())
        model = backend_defaults(settings.kind).model;
    // Still empty means that neither the settings nor the kind's defaults name a model.
    if (model.empty())
        return inference_failure(InferenceError::Kind::Rejected, texts::kNoModel);

    std::string base_url = base_address(settings);

    std::optional<std::string> key = std::move(stored).value();
    // A key of blanks becomes no key at all, so the presence check, the backend and the redaction
    // below agree on whether there is one.
    if (key && core::is_blank(*key))
        key.reset();
    if (!key && !backend_defaults(settings.kind).key_optional)
        return inference_failure(InferenceError::Kind::KeyRejected, texts::kNoKey);

    auto client = http::Client::create(client_options(environment), environment.reactor);
    if (!client)
        return inference_failure(InferenceError::Kind::Unreachable, client.error().detail);

    std::shared_ptr<ModelBackend> made;
    // Only kinds with a key name get this far. A new one needs its own case, or made stays null
    // when it is passed on.
    switch (settings.kind) {
        case BackendKind::Gemini:
            // Dereferencing the key relies on the check above, which holds only while the defaults
            // do not mark this kind's key as optional. The same goes for Anthropic below; the
            // OpenAI-style backend takes the optional itself.
            made = std::make_shared<GeminiBackend>(std::move(base_url), std::move(model), *key,
                                                   std::move(*client));
            break;
        case BackendKind::Anthropic:
            made = std::make_shared<AnthropicBackend>(std::move(base_url), std::move(model), *key,
                                                      std::move(*client));
            break;
        case BackendKind::OpenaiCompatible:
        case BackendKind::GithubCopilot:
            made = std::make_shared<OpenAiCompatibleBackend>(std::move(base_url), std::move(model),
                                                             key, std::move(*client));
            break;
    }
    // The key is moved only here, after the backend has received its copy; moving it earlier would
    // leave the wrapper without the text to redact.
    return redacting_key(std::move(made), std::move(key));
}

}  // namespace vorlane::agent::backends
