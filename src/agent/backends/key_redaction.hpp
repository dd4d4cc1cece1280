#pragma once

#include "agent/backends/model_backend.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// An API key that a provider echoes back is never shown or logged: what the program keeps of a
// reply and of an error carries "[key]" in its place.
namespace vorlane::agent::backends {

// Shorter keys are left alone everywhere: they match ordinary words (the key "a" in "table a"),
// and replacing those would garble every answer.
inline constexpr std::size_t kMinRedactedKeyChars = 8;

// `text` with every occurrence of `key` replaced by "[key]"; unchanged without a key or with one
// shorter than kMinRedactedKeyChars characters.
std::string redact_key(std::string text, const std::optional<std::string>& key);

// The same in every string and member name of `value`.
void redact_key_in(nlohmann::json& value, const std::optional<std::string>& key);

// The reply's text, its tool calls' arguments and its stop detail redacted. The provider's own
// copy (`raw`) is kept as it came: it goes back only to the provider that wrote it, and a changed
// thinking block would no longer match its signature.
ModelReply redact_reply(ModelReply reply, const std::optional<std::string>& key);

// `backend` with every reply and error it gives redacted for `key`.
std::shared_ptr<ModelBackend> redacting_key(std::shared_ptr<ModelBackend> backend,
                                            std::optional<std::string> key);

}  // namespace vorlane::agent::backends
