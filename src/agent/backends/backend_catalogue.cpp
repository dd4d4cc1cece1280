/*
 * Gathers the stored settings, the built-in backend defaults and the presence of a key into one
 * view, without exposing the key itself.
 */
#include "agent/backends/backend_catalogue.hpp"

namespace vorlane::agent::backends {

namespace {

bool key_stored(const std::optional<core::InferenceSettings>& inference,
                core::SecretStore& secrets) {
    if (!inference)
        return false;
    const auto name = core::api_key_name(inference->kind);
    if (!name)
        return false;
    auto value = secrets.get(*name);
    // Two layers are tested: whether the store answered at all, and whether its answer holds a
    // key. A blank stored key still counts as present here.
    return value && value->has_value();
}

}  // namespace

AgentConfigView backend_catalogue(const core::SettingsStore& settings, core::SecretStore& secrets,
                                  bool keychain_available) {
    // One snapshot feeds the whole view, so has_key describes the same backend that the view
    // shows.
    const auto snapshot = core::settings_snapshot(settings);
    AgentConfigView view;
    view.inference = snapshot.inference;
    view.has_key = key_stored(snapshot.inference, secrets);
    view.safety_mode = snapshot.safety_mode;
    view.backends.assign(kBackendDefaults.begin(), kBackendDefaults.end());
    view.keychain_available = keychain_available;
    return view;
}

}  // namespace vorlane::agent::backends
