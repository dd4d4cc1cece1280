#pragma once

#include "agent/backends/model_backend.hpp"
#include "core/json_lookup.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

// Lenient reading of provider replies, beside core/json_lookup.hpp: a member that is missing or of
// an unexpected type counts as absent, and nothing here throws.
namespace vorlane::agent::backends {

// The member `key` when it is a string with at least one character.
const std::string* non_empty_string_member(const nlohmann::json& value, std::string_view key);

// The sum of the given counts, an absent one counting as 0; nothing when all are absent.
std::optional<std::uint64_t> sum_counts(std::initializer_list<std::optional<std::uint64_t>> counts);

// UnreadableReply with `detail`: a reply that a backend cannot interpret.
InferenceError unreadable_reply(std::string_view detail);

}  // namespace vorlane::agent::backends
