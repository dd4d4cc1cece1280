#pragma once

#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "core/settings.hpp"

#include <map>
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

// The Secrets error of a credential vault step that failed: "Could not {verb} '{key}' in
// the OS keychain: {cause}", where verb is open, read, store or remove.
IpcError keychain_error(std::string_view verb, std::string_view key, std::string_view cause);

}  // namespace vorlane::core
