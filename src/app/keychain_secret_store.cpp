/*
 * Keeps secrets in the desktop's credential vault and picks, with one probe, between that vault
 * and a memory store. The store has no fields: get, set and remove each make a new vault object,
 * and a platform failure goes through vault_error, which turns the failed step into the verb of
 * the error text.
 */
#include "app/keychain_secret_store.hpp"

#include "platform/secret_service_store.hpp"

namespace vorlane::app {
namespace {

using core::IpcError;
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
    // Reached only by a value outside the enumerators, since the switch returns for each of them.
    return "open";
}

IpcError vault_error(std::string_view key, const SecretServiceFailure& failure) {
    return core::keychain_error(step_verb(failure.step), key, failure.description);
}

}  // namespace

Result<std::optional<std::string>, IpcError> KeychainSecretStore::get(std::string_view key) {
    auto value = platform::SecretServiceVault().lookup(key);
    if (!value)
        return fail(vault_error(key, value.error()));
    // Success can still carry an empty optional, which is passed on as it is and not turned into
    // an error.
    return std::move(value).value();
}

Result<void, IpcError> KeychainSecretStore::set(std::string_view key, std::string_view value) {
    auto stored = platform::SecretServiceVault().store(key, value);
    if (!stored)
        return fail(vault_error(key, stored.error()));
    return {};
}

Result<void, IpcError> KeychainSecretStore::remove(std::string_view key) {
    auto removed = platform::SecretServiceVault().clear(key);
    if (!removed)
        return fail(vault_error(key, removed.error()));
    return {};
}

Result<void, std::string> open_credential_vault(std::chrono::milliseconds timeout) {
    return platform::probe_secret_service(timeout);
}

ChosenSecretStore choose_secret_store() {
    // The probe's error text is dropped here, so the false flag is the caller's only sign of the
    // fallback.
    if (open_credential_vault())
        return {std::make_shared<KeychainSecretStore>(), true};
    return {std::make_shared<core::MemorySecretStore>(), false};
}

}  // namespace vorlane::app
