/*
 * Looks up values in parsed JSON without throwing on a missing member or an unexpected type. The
 * pointer walk goes down one token at a time, and the string readers build on the lookups and add
 * a type check. The lookups return pointers into the caller's document, valid only while it lives
 * unchanged; the string readers return copies.
 */
#include "agent/delegate/json_lookup.hpp"

namespace vorlane::agent::delegate {

const nlohmann::json* find_at(const nlohmann::json& value, std::string_view pointer) {
    const nlohmann::json* at = &value;
    if (pointer.empty())
        return at;
    if (pointer.front() != '/')
        return nullptr;
    pointer.remove_prefix(1);
    while (true) {
        const auto slash = pointer.find('/');
        std::string token(pointer.substr(0, slash));
        // Each escape is decoded once, left to right, and the step past the replaced character
        // keeps it from being read again: ~01 becomes ~1, not a slash. A tilde followed by
        // anything else fails the lookup.
        for (std::size_t i = 0; (i = token.find('~', i)) != std::string::npos; ++i) {
            if (i + 1 < token.size() && token[i + 1] == '1')
                token.replace(i, 2, "/");
            else if (i + 1 < token.size() && token[i + 1] == '0')
                token.replace(i, 2, "~");
            else
                return nullptr;
        }
        if (at->is_object()) {
            auto found = at->find(token);
            if (found == at->end())
                return nullptr;
            at = &*found;
        } else if (at->is_array()) {
            // Only plain decimal indexes pass: 0 and 10 do, 01 and -1 do not. Eighteen digits
            // always fit an unsigned 64-bit value, so the conversion below cannot throw.
            if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos ||
                (token.size() > 1 && token.front() == '0') || token.size() > 18)
                return nullptr;
            const auto index = std::stoull(token);
            if (index >= at->size())
                return nullptr;
            at = &(*at)[index];
        } else {
            return nullptr;
        }
        // A trailing slash still leaves one empty token to look up, so /a/ asks for the member
        // with the empty name inside a.
        if (slash == std::string_view::npos)
            return at;
        pointer.remove_prefix(slash + 1);
    }
}

const nlohmann::json* member(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object())
        return nullptr;
    auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

std::optional<std::string> string_at(const nlohmann::json& value, std::string_view pointer) {
    const auto* found = find_at(value, pointer);
    if (found == nullptr || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> string_member(const nlohmann::json& value, std::string_view key) {
    const auto* found = member(value, key);
    if (found == nullptr || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

}  // namespace vorlane::agent::delegate
