#pragma once

// Lenient reading of the agent's JSON: a member of another type counts as missing.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vorlane::agent::delegate {

// The value at `pointer` (RFC 6901) inside `value`, or nullptr when there is none.
const nlohmann::json* find_at(const nlohmann::json& value, std::string_view pointer);

// The member `key` of the object `value`, or nullptr.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key);

// The string at `pointer`, or none when there is none or it is not a string.
std::optional<std::string> string_at(const nlohmann::json& value, std::string_view pointer);

// The string member `key`, or none.
std::optional<std::string> string_member(const nlohmann::json& value, std::string_view key);

}  // namespace vorlane::agent::delegate
