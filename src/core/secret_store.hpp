#pragma once

#include "core/ipc_error.hpp"
#include "core/result.hpp"
#include "core/settings.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::core {

// Where the model backends' API keys live: get, set and remove a text by key name. Shared by the
// whole application; any thread may call it.
class SecretStore {
  public:
    virtual ~SecretStore() = default;

    // The value, or nothing when no entry exists; fails with a Secrets error.
    virtual Result<std::optional<std::string>, IpcError> get(std::string_view key) = 0;

    // Creates the entry or replaces its value; fails with a Secrets error.
    virtual Result<void, IpcError> set(std::string_view key, std::string_view value) = 0;

    // Removes the entry; a missing entry counts as success. Fails with a Secrets error.
    virtual Result<void, IpcError> remove(std::string_view key) = 0;
};

// The key name of a backend's API key ("inference.gemini.api_key", ...), or nothing for the
// delegated agent, which has none.
std::optional<std::string> api_key_name(BackendKind kind);

// Values kept in memory for the life of the process, used when no credential vault answers.
class MemorySecretStore final : public SecretStore {
  public:
    Result<std::optional<std::string>, IpcError> get(std::string_view key) override;
    Result<void, IpcError> set(std::string_view key, std::string_view value) override;
    Result<void, IpcError> remove(std::string_view key) override;

  private:
    std::mutex mutex_;  // held for one map operation only
    std::map<std::string, std::string, std::less<>> values_;
};

// Values kept in the desktop's credential vault (the Secret Service), one entry per key under the
// service "io.vorlane.workbench". Failures read "Could not {open|read|store|remove} '{key}' in
// the OS keychain: {cause}".
class KeychainSecretStore final : public SecretStore {
  public:
    Result<std::optional<std::string>, IpcError> get(std::string_view key) override;
    Result<void, IpcError> set(std::string_view key, std::string_view value) override;
    Result<void, IpcError> remove(std::string_view key) override;
};

// How long the credential vault may take to answer the start-up check.
inline constexpr std::chrono::milliseconds kVaultProbeTimeout{3000};

// Checks that the credential vault answers within `timeout`, never starting a service. Returns the
// vault's description of the failure when it does not.
Result<void, std::string> open_credential_vault(
    std::chrono::milliseconds timeout = kVaultProbeTimeout);

// The store the application uses: the vault when it opens, else a new memory store.
struct ChosenSecretStore {
    std::shared_ptr<SecretStore> store;
    bool keychain_available = false;
};
ChosenSecretStore choose_secret_store();

}  // namespace vorlane::core
