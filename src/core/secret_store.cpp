#include "core/secret_store.hpp"

#include "platform/secret_service_store.hpp"

#include <fmt/format.h>

namespace vorlane::core {

namespace {

using platform::SecretServiceFailure;
using platform::SecretServiceStep;

std::string_view step_verb(SecretServiceStep step) {
    switch (step) {
        case SecretServiceStep::Open:
            return "open";
        case SecretServiceStep::Read:
            return "read";
        case SecretServiceStep::Store:
            return "store";
        case SecretServiceStep::Remove:
            return "remove";
    }
    return "open";
}

IpcError keychain_error(std::string_view key, const SecretServiceFailure& failure) {
    return IpcError::secrets(fmt::format("Could not {} '{}' in the OS keychain: {}",
                                         step_verb(failure.step), key, failure.description));
}

}  // namespace

std::optional<std::string> api_key_name(BackendKind kind) {
    if (kind == BackendKind::GithubCopilot)
        return std::nullopt;
    return fmt::format("inference.{}.api_key", backend_kind_text(kind));
}

Result<std::optional<std::string>, IpcError> MemorySecretStore::get(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end())
        return std::optional<std::string>();
    return std::optional<std::string>(it->second);
}

Result<void, IpcError> MemorySecretStore::set(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::string(value));
    return {};
}

Result<void, IpcError> MemorySecretStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (const auto it = values_.find(key); it != values_.end())
        values_.erase(it);
    return {};
}

Result<std::optional<std::string>, IpcError> KeychainSecretStore::get(std::string_view key) {
    auto value = platform::SecretServiceVault().lookup(key);
    if (!value)
        return fail(keychain_error(key, value.error()));
    return std::move(value).value();
}

Result<void, IpcError> KeychainSecretStore::set(std::string_view key, std::string_view value) {
    auto stored = platform::SecretServiceVault().store(key, value);
    if (!stored)
        return fail(keychain_error(key, stored.error()));
    return {};
}

Result<void, IpcError> KeychainSecretStore::remove(std::string_view key) {
    auto removed = platform::SecretServiceVault().clear(key);
    if (!removed)
        return fail(keychain_error(key, removed.error()));
    return {};
}

Result<void, std::string> open_credential_vault(std::chrono::milliseconds timeout) {
    return platform::probe_secret_service(timeout);
}

ChosenSecretStore choose_secret_store() {
    if (open_credential_vault())
        return {std::make_shared<KeychainSecretStore>(), true};
    return {std::make_shared<MemorySecretStore>(), false};
}

}  // namespace vorlane::core
