#include "agent/backends/reply_values.hpp"

#include <charconv>
#include <limits>
#include <string>

namespace vorlane::agent::backends {

namespace {

// One reference token of a JSON Pointer with "~1" and "~0" undone.
std::string unescape_token(std::string_view token) {
    std::string out;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~' && i + 1 < token.size() &&
            (token[i + 1] == '0' || token[i + 1] == '1')) {
            out += token[i + 1] == '0' ? '~' : '/';
            ++i;
        } else {
            out += token[i];
        }
    }
    return out;
}

const nlohmann::json* step_into(const nlohmann::json& value, const std::string& token) {
    if (value.is_object()) {
        auto found = value.find(token);
        return found == value.end() ? nullptr : &*found;
    }
    if (!value.is_array() || token.empty() || (token.size() > 1 && token[0] == '0'))
        return nullptr;
    std::size_t index = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), index);
    if (error != std::errc() || end != token.data() + token.size() || index >= value.size())
        return nullptr;
    return &value[index];
}

}  // namespace

const nlohmann::json* find_at(const nlohmann::json& value, std::string_view pointer) {
    const nlohmann::json* current = &value;
    while (!pointer.empty() && current != nullptr) {
        if (pointer.front() != '/')
            return nullptr;
        pointer.remove_prefix(1);
        const auto end = pointer.find('/');
        current = step_into(*current, unescape_token(pointer.substr(0, end)));
        pointer = end == std::string_view::npos ? std::string_view() : pointer.substr(end);
    }
    return current;
}

const nlohmann::json* find_member(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object())
        return nullptr;
    auto found = value.find(std::string(key));
    return found == value.end() ? nullptr : &*found;
}

const std::string* string_member(const nlohmann::json& value, std::string_view key) {
    const auto* member = find_member(value, key);
    return member != nullptr && member->is_string() ? member->get_ptr<const std::string*>()
                                                    : nullptr;
}

const std::string* non_empty_string_member(const nlohmann::json& value, std::string_view key) {
    const auto* text = string_member(value, key);
    return text != nullptr && !text->empty() ? text : nullptr;
}

std::optional<std::uint64_t> count_at(const nlohmann::json& value, std::string_view pointer) {
    const auto* count = find_at(value, pointer);
    if (count == nullptr || !count->is_number_integer())
        return std::nullopt;
    if (count->is_number_unsigned())
        return count->get<std::uint64_t>();
    const auto signed_count = count->get<std::int64_t>();
    if (signed_count < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(signed_count);
}

std::optional<std::uint64_t> sum_counts(
    std::initializer_list<std::optional<std::uint64_t>> counts) {
    std::optional<std::uint64_t> sum;
    for (const auto& count : counts) {
        if (!count)
            continue;
        const std::uint64_t so_far = sum.value_or(0);
        // Saturates rather than wraps: a provider cannot make a huge count look small.
        sum = *count > std::numeric_limits<std::uint64_t>::max() - so_far
                  ? std::numeric_limits<std::uint64_t>::max()
                  : so_far + *count;
    }
    return sum;
}

InferenceError unreadable_reply(std::string_view detail) {
    return {InferenceError::Kind::UnreadableReply, std::string(detail)};
}

}  // namespace vorlane::agent::backends
