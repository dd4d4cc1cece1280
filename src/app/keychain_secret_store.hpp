#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "core/secret_store.hpp"

namespace vorlane::app {

// Values kept in the desktop's credential vault (the Secret Service), one entry per key under the
// service "io.vorlane.workbench". Failures read "Could not {open|read|store|remove} '{key}' in
// the OS keychain: {cause}".
class KeychainSecretStore final : public core::SecretStore {
  public:
    Result<std::optional<std::string>, core::IpcError> get(std::string_view key) override;
    Result<void, core::IpcError> set(std::string_view key, std::string_view value) override;
    Result<void, core::IpcError> remove(std::string_view key) override;
};

// How long the credential vault may take to answer the start-up check.
inline constexpr std::chrono::milliseconds kVaultProbeTimeout{3000};

// Checks that the credential vault answers within `timeout`, never starting a service. Returns the
// vault's description of the failure when it does not.
Result<void, std::string> open_credential_vault(
    std::chrono::milliseconds timeout = kVaultProbeTimeout);

// The store the application uses: the vault when it opens, else a new memory store.
struct ChosenSecretStore {
    std::shared_ptr<core::SecretStore> store;
    bool keychain_available = false;
};
ChosenSecretStore choose_secret_store();

}  // namespace vorlane::app
