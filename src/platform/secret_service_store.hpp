#pragma once

#include "base/result.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::platform {

// The freedesktop Secret Service (gnome-keyring, KWallet) through libsecret. Each entry is one
// item of the default collection with the attributes service = "io.vorlane.workbench" and
// account = the key name; its secret is the value's UTF-8 bytes.

// Which step of an operation failed.
enum class SecretServiceStep : std::uint8_t { Open, Read, Store, Remove };

struct SecretServiceFailure {
    SecretServiceStep step;
    std::string description;  // the service's own words
};

// Stateless: every operation connects (libsecret keeps the connection) and opens the entry anew.
// Operations block the calling thread; any thread may call them, also at the same time.
class SecretServiceVault {
  public:
    // The stored value, or nothing when no entry exists.
    Result<std::optional<std::string>, SecretServiceFailure> lookup(std::string_view account) const;

    // Creates the entry or replaces its value.
    Result<void, SecretServiceFailure> store(std::string_view account,
                                             std::string_view value) const;

    // Removes the entry; a missing entry counts as success.
    Result<void, SecretServiceFailure> clear(std::string_view account) const;
};

// Succeeds when a Secret Service is running on the session bus and answers within `timeout`.
// Fails fast, with a description, where there is no session bus or nothing owns the service's
// name; it never starts a bus or a service.
Result<void, std::string> probe_secret_service(std::chrono::milliseconds timeout);

}  // namespace vorlane::platform
