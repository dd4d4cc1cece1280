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

// The view for the current settings. Never fails: a secret store that cannot answer shows as no
// key. The delegated agent has no key, and the store is not asked for it.
AgentConfigView backend_catalogue(const core::SettingsStore& settings, core::SecretStore& secrets,
                                  bool keychain_available);

}  // namespace vorlane::agent::backends
