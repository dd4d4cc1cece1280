#pragma once

#include "base/result.hpp"
#include "core/json_read.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorlane::core {

// Helpers for reading records out of parsed JSON by the program's rules: keys the record does not
// know are ignored, a required key must be there, types must match, enumeration texts match exactly
// (case included). Errors name what was wrong in the reader's words and where it was.

using JsonPointer = nlohmann::json::json_pointer;

struct FieldError {
    std::string message;  // for example "missing field `kind`"
    JsonPointer where =
        JsonPointer();  // the value the error is about (the object itself for a missing key)
};

// What a value is, as error texts describe it: `string "x"`, "integer `5`", "floating point
// `2.5`", "boolean `true`", "null", "map" or "sequence".
std::string describe_json_value(const nlohmann::json& value);

// "invalid type: {found}, expected {expected}".
FieldError invalid_type(const nlohmann::json& found, std::string_view expected, JsonPointer where);

// A string ("expected a string").
Result<std::string, FieldError> read_string(const nlohmann::json& value, const JsonPointer& where);

// A string, or nothing for null.
Result<std::optional<std::string>, FieldError> read_optional_string(const nlohmann::json& value,
                                                                    const JsonPointer& where);

// A sequence of strings ("expected a sequence"; an item that is no string fails where it lies).
Result<std::vector<std::string>, FieldError> read_string_list(const nlohmann::json& value,
                                                              const JsonPointer& where);

// true or false ("expected a boolean").
Result<bool, FieldError> read_bool(const nlohmann::json& value, const JsonPointer& where);

// A JSON integer from 0 to 2^64-1; a fraction, an exponent or a negative number fails.
Result<std::uint64_t, FieldError> read_u64(const nlohmann::json& value, const JsonPointer& where);

// The position in `names` of the text `value` holds, compared exactly. Fails with "unknown variant
// `x`, expected one of `a`, `b`" or, for a value that is no string, "invalid type: ..., expected
// variant identifier".
Result<std::size_t, FieldError> read_variant(const nlohmann::json& value,
                                             std::span<const std::string_view> names,
                                             const JsonPointer& where);

// The members of one JSON object being read as a record.
class ObjectFields {
  public:
    // Fails with "invalid type: ..., expected {expected}" (e.g. "struct Settings") when `value`
    // is not an object. `value` must outlive the reader.
    static Result<ObjectFields, FieldError> open(const nlohmann::json& value,
                                                 std::string_view expected, JsonPointer where);

    // The member's value, or nullptr when the key is missing.
    const nlohmann::json* find(std::string_view key) const;

    // The member's value; fails with "missing field `{key}`" when it is missing.
    Result<const nlohmann::json*, FieldError> require(std::string_view key) const;

    // Where the member named `key` lies.
    JsonPointer at(std::string_view key) const { return where_ / std::string(key); }

  private:
    ObjectFields(const nlohmann::json& object, JsonPointer where)
        : object_(&object), where_(std::move(where)) {}

    const nlohmann::json* object_;
    JsonPointer where_;
};

// The error's message followed by " at line L column C", for a record read out of `text`.
std::string locate_field_error(std::string_view text, const FieldError& error);

// Parses `text` strictly and hands the value to `reader`, a callable taking the parsed JSON value
// and returning Result<T, FieldError>. Returns the record or the error text with its position.
// `record_keys` names the keys the record reads; a key given twice is refused only among them.
template <typename Reader>
auto read_json_text(std::string_view text, Reader&& reader, const DuplicateKeyRule& record_keys)
    -> Result<typename std::invoke_result_t<Reader, const nlohmann::json&>::value_type,
              std::string> {
    auto parsed = parse_json_strict(text, record_keys);
    if (!parsed)
        return fail(std::move(parsed).error());
    auto record = std::forward<Reader>(reader)(std::as_const(*parsed));
    if (!record)
        return fail(locate_field_error(text, record.error()));
    return std::move(record).value();
}

// As above, refusing a key given twice anywhere in the text.
template <typename Reader>
auto read_json_text(std::string_view text, Reader&& reader) {
    return read_json_text(text, std::forward<Reader>(reader),
                          [](std::span<const std::string>, std::string_view) { return true; });
}

}  // namespace vorlane::core
