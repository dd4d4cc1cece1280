/*
 * Looks up values in parsed JSON and answers with nullptr, false or an empty optional where a
 * value is absent. The string and count helpers are thin layers over find_member and find_at and
 * share their idea of absence. Returned pointers lead into the value passed in; copy_of detaches a
 * string from it.
 */
#include "core/json_lookup.hpp"

namespace vorlane::core {

namespace {

const std::string* as_string(const nlohmann::json* value) {
    // Null passes through, so a failed lookup can be handed straight in.
    return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

const nlohmann::json* find_at(const nlohmann::json& value, std::string_view pointer) {
    try {
        // Building the pointer parses it and throws on bad syntax, so it has to happen inside the
        // try. An empty pointer names `value` itself.
        const nlohmann::json::json_pointer at{std::string(pointer)};
        // Looked up before it is read, so that a missing member costs no exception.
        if (!value.contains(at))
            return nullptr;
        return &value.at(at);
    } catch (const nlohmann::json::exception&) {
        // A malformed pointer, or an array position past what an index can hold.
        return nullptr;
    }
}

const nlohmann::json* find_member(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object())
        return nullptr;
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

const std::string* string_member(const nlohmann::json& value, std::string_view key) {
    return as_string(find_member(value, key));
}

const std::string* string_at(const nlohmann::json& value, std::string_view pointer) {
    return as_string(find_at(value, pointer));
}

bool is_string_member(const nlohmann::json& value, std::string_view key,
                      std::string_view expected) {
    const auto* text = string_member(value, key);
    return text != nullptr && *text == expected;
}

std::optional<std::string> copy_of(const std::string* text) {
    return text == nullptr ? std::nullopt : std::optional<std::string>(*text);
}

std::optional<std::uint64_t> count_at(const nlohmann::json& value, std::string_view pointer) {
    const auto* count = find_at(value, pointer);
    // Holds for signed and unsigned integers alike, so it turns away floats and other types but
    // not negative numbers.
    if (count == nullptr || !count->is_number_integer())
        return std::nullopt;
    if (count->is_number_unsigned())
        return count->get<std::uint64_t>();
    // A signed integer can still be zero or more, as "-0" is, so the value decides and not the
    // stored type.
    const auto signed_count = count->get<std::int64_t>();
    if (signed_count < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(signed_count);
}

}  // namespace vorlane::core
