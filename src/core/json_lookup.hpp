#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Lenient reading of JSON from outside (model replies, the delegated agent's messages): a member
// that is missing or of an unexpected type counts as absent, and nothing here throws.
namespace vorlane::core {

// The value that the JSON Pointer `pointer` (RFC 6901, read by nlohmann's json_pointer) names in
// `value`, or nullptr when there is none or the pointer is malformed (an escape other than "~0"
// and "~1", a first character other than '/'). Array positions are decimal without leading
// zeros.
const nlohmann::json* find_at(const nlohmann::json& value, std::string_view pointer);

// The member `key` of `value`, or nullptr when `value` is not an object or has no such member.
const nlohmann::json* find_member(const nlohmann::json& value, std::string_view key);

// The member `key`, or the value at `pointer`, when it is a string.
const std::string* string_member(const nlohmann::json& value, std::string_view key);
const std::string* string_at(const nlohmann::json& value, std::string_view pointer);

// Whether the member `key` of `value` is the string `expected`.
bool is_string_member(const nlohmann::json& value, std::string_view key, std::string_view expected);

// A copy of what a lookup above found, to keep beyond the value it was found in.
std::optional<std::string> copy_of(const std::string* text);

// The count at `pointer` when it is a JSON integer from 0 to 2^64-1; a negative number, a number
// with a fraction or an exponent, any other type or a missing member gives nothing.
std::optional<std::uint64_t> count_at(const nlohmann::json& value, std::string_view pointer);

}  // namespace vorlane::core
