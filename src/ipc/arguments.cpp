/*
 * Turns the JSON payload of one call into typed values, or into a rejection already serialised for
 * the page. Required readers go through required() and then check the JSON type; optional ones
 * call find() directly and treat null like an absent key. variant() and channel() build on text()
 * and so inherit its missing-key and wrong-type answers. Reading changes nothing, so arguments can
 * be read in any order.
 */
#include "ipc/arguments.hpp"

#include <fmt/format.h>

#include "core/json_fields.hpp"
#include "ipc/ipc_texts.hpp"

#include <charconv>

namespace vorlane::ipc {
namespace {

using nlohmann::json;

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

std::string type_cause(const json& value, std::string_view expected) {
    return core::invalid_type(value, expected, core::JsonPointer()).message;
}

// The digits after the prefix as a 32-bit number, or nothing.
std::optional<std::uint32_t> channel_number(std::string_view text) {
    if (!text.starts_with(kChannelPrefix))
        return std::nullopt;
    text.remove_prefix(kChannelPrefix.size());
    // from_chars takes no leading plus, so one is dropped here: "__CHANNEL__:+7" gives 7. A second
    // plus still fails, as does a minus sign with this unsigned type.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint32_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Overflow such as 4294967296 sets the error, and trailing characters such as the x in "12x"
    // leave end short of the text; both count as no number.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

}  // namespace

Rejection rejection_from(const core::IpcError& error) {
    // Messages may carry file names and engine text, which need not be UTF-8.
    return {
        core::error_to_wire(error).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

Rejection shell_rejection(std::string_view text) {
    // Going through json adds the quotes and escapes. Invalid UTF-8 is replaced, where the default
    // handler would throw.
    return {json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace)};
}

// Keeps only a reference to the payload, which must outlive the reader and the pointers it hands
// out.
ArgumentReader::ArgumentReader(std::string command, const json& payload)
    : command_(std::move(command)), payload_(payload) {}

Rejection ArgumentReader::invalid(std::string_view key, std::string_view cause) const {
    return shell_rejection(fmt::format(texts::kInvalidArgs, key, command_, cause));
}

const json* ArgumentReader::find(std::string_view key) const {
    // With a payload that is not an object, required arguments fail as missing and optional ones
    // read as nothing.
    if (!payload_.is_object())
        return nullptr;
    auto it = payload_.find(key);
    return it == payload_.end() ? nullptr : &*it;
}

Result<const json*, Rejection> ArgumentReader::required(std::string_view key) const {
    const json* value = find(key);
    // A null value counts as present here, so text() rejects it for its type and not as a missing
    // key.
    if (value == nullptr)
        return fail(invalid(key, fmt::format(texts::kMissingKey, command_, key)));
    return value;
}

Result<std::string, Rejection> ArgumentReader::text(std::string_view key) const {
    auto value = required(key);
    if (!value)
        return fail(value.error());
    if (!(*value)->is_string())
        return fail(invalid(key, type_cause(**value, "a string")));
    return (*value)->get<std::string>();
}

Result<std::optional<std::string>, Rejection> ArgumentReader::optional_text(
    std::string_view key) const {
    const json* value = find(key);
    if (value == nullptr || value->is_null())
        return std::optional<std::string>();
    if (!value->is_string())
        return fail(invalid(key, type_cause(*value, "a string")));
    return std::optional<std::string>(value->get<std::string>());
}

Result<std::vector<std::string>, Rejection> ArgumentReader::text_list(std::string_view key) const {
    auto value = required(key);
    if (!value)
        return fail(value.error());
    if (!(*value)->is_array())
        return fail(invalid(key, type_cause(**value, "a sequence")));
    std::vector<std::string> items;
    for (const auto& item : **value) {
        // One wrong item rejects the whole list, naming the key but not the item's index; an empty
        // array is accepted.
        if (!item.is_string())
            return fail(invalid(key, type_cause(item, "a string")));
        items.push_back(item.get<std::string>());
    }
    return items;
}

Result<std::optional<bool>, Rejection> ArgumentReader::optional_flag(std::string_view key) const {
    const json* value = find(key);
    if (value == nullptr || value->is_null())
        return std::optional<bool>();
    if (!value->is_boolean())
        return fail(invalid(key, type_cause(*value, "a boolean")));
    return std::optional<bool>(value->get<bool>());
}

Result<std::optional<std::uint64_t>, Rejection> ArgumentReader::optional_count(
    std::string_view key) const {
    const json* value = find(key);
    if (value == nullptr || value->is_null())
        return std::optional<std::uint64_t>();
    // The JSON parser stores non-negative integers as unsigned, so 5 passes here, -5 gets the
    // invalid value text below and 1.5 the type error.
    if (value->is_number_unsigned())
        return std::optional<std::uint64_t>(value->get<std::uint64_t>());
    if (value->is_number_integer())
        return fail(invalid(key, fmt::format("invalid value: {}, expected u64",
                                             core::describe_json_value(*value))));
    return fail(invalid(key, type_cause(*value, "u64")));
}

Result<std::string, Rejection> ArgumentReader::variant(
    std::string_view key, std::initializer_list<std::string_view> variants) const {
    auto text_value = text(key);
    if (!text_value)
        return fail(text_value.error());
    const std::string& given = *text_value;
    // Collected while comparing and used only on a miss: c given for the variants a and b is
    // reported with both names, in list order.
    std::string expected = "one of ";
    bool first = true;
    for (auto name : variants) {
        if (name == given)
            return given;
        expected += fmt::format("{}`{}`", first ? "" : ", ", name);
        first = false;
    }
    return fail(invalid(key, fmt::format("unknown variant `{}`, expected {}", given, expected)));
}

Result<std::uint32_t, Rejection> ArgumentReader::channel(std::string_view key) const {
    auto text_value = text(key);
    if (!text_value)
        return fail(text_value.error());
    const std::string& given = *text_value;
    if (auto number = channel_number(given))
        return *number;
    // A malformed reference gets a text of its own, with the value and the prefix, instead of the
    // form that names key and command.
    return fail(shell_rejection(fmt::format(texts::kInvalidChannel, given, kChannelPrefix)));
}

Result<const json*, Rejection> ArgumentReader::record(std::string_view key) const {
    return required(key);
}

}  // namespace vorlane::ipc
