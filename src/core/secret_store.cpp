/*
 * Words keychain failures, derives key names from backend kinds and keeps secrets in a map behind
 * a mutex. Each map method holds the lock for its whole body, and get returns a copy, so no caller
 * keeps a reference into the map.
 */
#include "core/secret_store.hpp"

#include <fmt/format.h>

#include "core/core_texts.hpp"

namespace vorlane::core {

IpcError keychain_error(std::string_view verb, std::string_view key, std::string_view cause) {
    return IpcError::secrets(fmt::format(texts::kKeychainFailed, verb, key, cause));
}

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
    // Looked up first because std::map cannot erase by a string_view key before C++23; a missing
    // key falls through to success.
    if (const auto it = values_.find(key); it != values_.end())
        values_.erase(it);
    return {};
}

}  // namespace vorlane::core
