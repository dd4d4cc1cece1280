#pragma once

#include "core/settings.hpp"

#include <optional>
#include <string>

// Where a model backend's requests go, and whether the program may send a key there.
namespace vorlane::agent::backends {

// The settings' baseUrl trimmed of blanks and of "/" at its end, or the kind's default when it is
// absent or blank.
std::string base_address(const core::InferenceSettings& settings);

// "Plain http is used only for a server on this machine; use https for {host}." when the base
// address of a model API is plain http to a host that is not loopback; nothing otherwise (https,
// a loopback host, an address that cannot be read, the delegated agent).
std::optional<std::string> plain_http_refusal(const core::InferenceSettings& settings);

}  // namespace vorlane::agent::backends
