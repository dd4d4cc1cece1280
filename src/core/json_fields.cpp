/*
 * Reads typed values out of parsed JSON and, on a mismatch, returns a FieldError that pairs a
 * message with the JSON Pointer of the value concerned. The readers get that pointer from the
 * caller and extend it only when they step into a list. ObjectFields does the same for a record:
 * open checks the type once, and find and require then look members up. Only locate_field_error
 * turns a pointer into a text position, by going through the source again.
 */
#include "core/json_fields.hpp"

#include "core/json_write.hpp"

#include <fmt/format.h>

namespace vorlane::core {

std::string describe_json_value(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return "string " + json_quote(value.get_ref<const std::string&>());
        case nlohmann::json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float: {
            // fmt prints a whole double without a fraction, so 2.0 arrives as "2" and gets ".0" to
            // keep it distinct from an integer. The letters searched for leave 1e+30, inf and nan
            // as they are.
            std::string text = fmt::format("{}", value.get<double>());
            if (text.find_first_of(".eni") == std::string::npos)
                text += ".0";
            return "floating point `" + text + "`";
        }
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case nlohmann::json::value_t::object:
            return "map";
        case nlohmann::json::value_t::array:
            return "sequence";
        // Binary and discarded values end up here too.
        default:
            return "null";
    }
}

FieldError invalid_type(const nlohmann::json& found, std::string_view expected, JsonPointer where) {
    return {fmt::format("invalid type: {}, expected {}", describe_json_value(found), expected),
            std::move(where)};
}

Result<std::string, FieldError> read_string(const nlohmann::json& value, const JsonPointer& where) {
    if (!value.is_string())
        return fail(invalid_type(value, "a string", where));
    return value.get<std::string>();
}

Result<std::optional<std::string>, FieldError> read_optional_string(const nlohmann::json& value,
                                                                    const JsonPointer& where) {
    if (value.is_null())
        return std::optional<std::string>();
    auto text = read_string(value, where);
    if (!text)
        return fail(std::move(text).error());
    return std::optional<std::string>(std::move(text).value());
}

Result<std::vector<std::string>, FieldError> read_string_list(const nlohmann::json& value,
                                                              const JsonPointer& where) {
    if (!value.is_array())
        return fail(invalid_type(value, "a sequence", where));
    std::vector<std::string> items;
    items.reserve(value.size());
    // Stops at the first item that is no string. With `where` at /tags, the list ["a", 5] fails at
    // /tags/1 with "invalid type: integer `5`, expected a string".
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto item = read_string(value[i], where / i);
        if (!item)
            return fail(std::move(item).error());
        items.push_back(std::move(*item));
    }
    return items;
}

Result<bool, FieldError> read_bool(const nlohmann::json& value, const JsonPointer& where) {
    if (!value.is_boolean())
        return fail(invalid_type(value, "a boolean", where));
    return value.get<bool>();
}

Result<std::uint64_t, FieldError> read_u64(const nlohmann::json& value, const JsonPointer& where) {
    // This test comes first because is_number_integer holds for unsigned values too, and one above
    // 2^63-1 read as int64 would turn negative.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0)  // "-0"
            return static_cast<std::uint64_t>(number);
        return fail(
            FieldError{fmt::format("invalid value: integer `{}`, expected u64", number), where});
    }
    // Floats land here, and so does an integer above 2^64-1, which the JSON parser stores as a
    // double.
    return fail(invalid_type(value, "u64", where));
}

Result<std::size_t, FieldError> read_variant(const nlohmann::json& value,
                                             std::span<const std::string_view> names,
                                             const JsonPointer& where) {
    if (!value.is_string())
        return fail(invalid_type(value, "variant identifier", where));
    const auto& text = value.get_ref<const std::string&>();
    // The result is a bare index, so `names` has to be in the order of whatever the caller applies
    // it to.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text)
            return i;
    }
    // For `x` against the names a, b and c the text reads "unknown variant `x`, expected one of
    // `a`, `b`, `c`"; a single name stands without a lead.
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i)
        expected += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
    const auto lead = names.size() == 1 ? "" : names.size() == 2 ? "either " : "one of ";
    return fail(FieldError{fmt::format("unknown variant `{}`, expected {}{}", text, lead, expected),
                           where});
}

Result<ObjectFields, FieldError> ObjectFields::open(const nlohmann::json& value,
                                                    std::string_view expected, JsonPointer where) {
    // The constructor is private and does not check, so find and require rely on this test for
    // having an object.
    if (!value.is_object())
        return fail(invalid_type(value, expected, where));
    return ObjectFields(value, std::move(where));
}

// The pointer leads into the object itself, not to a copy, and lasts only as long as that member
// does.
const nlohmann::json* ObjectFields::find(std::string_view key) const {
    const auto it = object_->find(key);
    return it == object_->end() ? nullptr : &*it;
}

Result<const nlohmann::json*, FieldError> ObjectFields::require(std::string_view key) const {
    if (const auto* value = find(key))
        return value;
    // A missing member has no place in the text, so the error points to the object that lacks it.
    return fail(FieldError{fmt::format("missing field `{}`", key), where_});
}

std::string locate_field_error(std::string_view text, const FieldError& error) {
    // The pointer holds no offset, so the text is scanned a second time. It must be the text the
    // record was read from; a pointer that leads nowhere in it is reported at the end of the text.
    const auto offset = locate_in_json(text, error.where);
    return error.message + position_suffix(text, offset.value_or(text.size()));
}

}  // namespace vorlane::core
