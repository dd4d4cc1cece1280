#pragma once

#include "agent/backends/model_backend.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

// Lenient reading of provider replies: a member that is missing or of an unexpected type counts as
// absent, and nothing here throws.
namespace vorlane::agent::backends {

// The value that the JSON Pointer `pointer` (for example "/choices/0") names in `value`, or
// nullptr when there is none. Array positions must be written in decimal without leading zeros.
const nlohmann::json* find_at(const nlohmann::json& value, std::string_view pointer);

// The member `key` of `value`, or nullptr when `value` is not an object or has no such member.
const nlohmann::json* find_member(const nlohmann::json& value, std::string_view key);

// The member `key` when it is a string.
const std::string* string_member(const nlohmann::json& value, std::string_view key);

// The member `key` when it is a string with at least one character.
const std::string* non_empty_string_member(const nlohmann::json& value, std::string_view key);

// The count at `pointer` when it is a JSON integer from 0 to 2^64-1; a negative number, a number
// with a fraction or an exponent, any other type or a missing member gives nothing.
std::optional<std::uint64_t> count_at(const nlohmann::json& value, std::string_view pointer);

// The sum of the given counts, an absent one counting as 0; nothing when all are absent.
std::optional<std::uint64_t> sum_counts(std::initializer_list<std::optional<std::uint64_t>> counts);

// UnreadableReply with `detail`: a reply that a backend cannot interpret.
InferenceError unreadable_reply(std::string_view detail);

}  // namespace vorlane::agent::backends
