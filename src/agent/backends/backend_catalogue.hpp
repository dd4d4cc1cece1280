#pragma once

#include "agent/backends/backend_defaults.hpp"
#include "core/secret_store.hpp"
#include "core/settings.hpp"
#include "core/settings_store.hpp"

#include <optional>
#include <vector>

// The settings view of the chat backends: which exist, their defaults, and whether a key is stored
// for the configured one.
namespace vorlane::agent::backends {

struct AgentConfigView {
    std::optional<core::InferenceSettings> inference;  // absent: chat is not configured
    bool has_key = false;                              // a key is stored for the configured kind
    core::SafetyMode safety_mode = core::SafetyMode::Safe;
    std::vector<BackendDefaults> backends;  // the four backends, in the kinds' order
    bool keychain_available = false;        // the secret store is the desktop's credential vault

    friend bool operator==(const AgentConfigView&, const AgentConfigView&) = default;
};

// The view for the current settings. Never fails: a secret store that cannot answer shows as no
// key. The delegated agent has no key, and the store is not asked for it.
AgentConfigView backend_catalogue(const core::SettingsStore& settings, core::SecretStore& secrets,
                                  bool keychain_available);

}  // namespace vorlane::agent::backends
