#pragma once

#include <memory>

#include "agent/agent_service.hpp"
#include "core/secret_store.hpp"
#include "core/settings_store.hpp"

namespace vorlane::agent {

// The assistant before it is built in: no turn runs ("The assistant is not available in this
// version of Vorlane Workbench."), nothing is pending, and the configuration view and the safety
// mode come from the settings and the secret store.
std::shared_ptr<AgentService> unavailable_agent_service(
    std::shared_ptr<core::SettingsStore> settings, std::shared_ptr<core::SecretStore> secrets,
    bool keychain_available);

}  // namespace vorlane::agent
