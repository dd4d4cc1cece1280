/*
 * Repairs JSON text so that a parser can take it, and pulls single members out of text that may
 * not parse at all. Repair works on the source text, first on invalid UTF-8 and then on surrogate
 * escapes. The member search is a flat scan that counts brackets and steps over strings whole,
 * handing just a key and its value token to the JSON parser. Both treat a backslash and the
 * character after it as one unit, as otherwise an escaped quote would seem to end a string.
 */
#include "core/json_message_text.hpp"

#include <nlohmann/json.hpp>

#include "core/text.hpp"

namespace vorlane::core {
namespace {

using nlohmann::json;

constexpr auto npos = std::string_view::npos;
// An escape and not the character itself; it is as long as the escape it replaces, so the text
// keeps its length.
constexpr std::string_view kReplacementEscape = "\\ufffd";

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

std::size_t skip_space(std::string_view text, std::size_t at) {
    while (at < text.size() && is_json_space(text[at]))
        ++at;
    return at;
}

// The UTF-16 unit of the escape "\uXXXX" at `at`, or nothing when no such escape starts there.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return std::nullopt;
    unsigned unit = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        const char c = text[k];
        // Each digit moves the earlier ones up by four bits, so 00e9 ends as 0xe9.
        unit <<= 4;
        if (c >= '0' && c <= '9')
            unit |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            unit |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            unit |= static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return unit;
}

// A character above U+FFFF is escaped as a high unit directly followed by a low one; neither
// stands for a character alone.
bool is_high_surrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether some "\uXXXX" in the text is a surrogate, paired or not (cheap to tell, and rare).
bool holds_surrogate_escape(std::string_view text) {
    // This plain search also hits an escaped backslash that is followed by a "u". In
    // readable_json_text such a hit only leads to the full pass, which copies that text unchanged.
    for (auto at = text.find("\\u"); at != npos; at = text.find("\\u", at + 2)) {
        const auto unit = escaped_unit(text, at);
        if (unit && (is_high_surrogate(*unit) || is_low_surrogate(*unit)))
            return true;
    }
    return false;
}

std::string replace_lone_surrogate_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // An escaped quote inside a string never gets here, because the short-escape branch copies
        // it together with its backslash.
        if (c == '"') {
            in_string = !in_string;
        } else if (in_string && c == '\\') {
            const auto unit = escaped_unit(text, i);
            if (!unit) {  // a short escape: copy it whole, so "\\" cannot start another
                out.append(text.substr(i, 2));
                i += 2;
                continue;
            }
            if (is_high_surrogate(*unit)) {
                const auto next = escaped_unit(text, i + 6);
                if (next && is_low_surrogate(*next)) {
                    out.append(text.substr(i, 12));
                    i += 12;
                    continue;
                }
            }
            if (is_high_surrogate(*unit) || is_low_surrogate(*unit))
                out.append(kReplacementEscape);
            else
                out.append(text.substr(i, 6));
            i += 6;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// The index just after the string token that opens at `start`, or npos when the text ends first.
std::size_t string_end(std::string_view text, std::size_t start) {
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        // Steps over the character after the backslash, so "a\"b" ends at its last quote.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return npos;
}

// The number or string token that starts at `start`, read on its own, as compact JSON.
std::optional<std::string> scalar_at(std::string_view text, std::size_t start) {
    if (start >= text.size())
        return std::nullopt;
    std::size_t end = start;
    if (text[start] == '"') {
        end = string_end(text, start);
    } else {
        // Takes a run of number characters without checking the grammar; the parse below turns
        // down something like 1-2. Words such as true or null give an empty run and so nothing.
        while (end < text.size() && is_number_char(text[end]))
            ++end;
    }
    if (end == npos || end == start)
        return std::nullopt;
    // With exceptions off, a bad token yields a discarded value, which is neither number nor
    // string.
    const json value = json::parse(text.substr(start, end - start), nullptr, false);
    if (!value.is_number() && !value.is_string())
        return std::nullopt;
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string readable_json_text(std::string_view text) {
    // Messages can carry a whole export: the common case costs one scan and one copy.
    std::string readable = is_valid_utf8(text) ? std::string(text) : to_valid_utf8(text);
    if (!holds_surrogate_escape(readable))
        return readable;
    return replace_lone_surrogate_escapes(readable);
}

bool is_readable_json_text(std::string_view text) {
    // A complete surrogate pair also gives false here, since the check does not look at partners.
    return is_valid_utf8(text) && !holds_surrogate_escape(text);
}

std::optional<std::string> find_top_level_member(std::string_view text, std::string_view key) {
    std::size_t i = skip_space(text, 0);
    if (i >= text.size() || text[i] != '{')
        return std::nullopt;
    std::optional<std::string> found;
    // The opening brace is counted in the loop, so depth is 1 among the outermost members and at
    // least 1 at a closing bracket.
    std::size_t depth = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t end = string_end(text, i);
            // The text was cut inside a string; what was found before still counts, so
            // {"id":7,"p":"ab gives 7 for "id".
            if (end == npos)
                break;
            const std::size_t after = skip_space(text, end);
            if (depth == 1 && after < text.size() && text[after] == ':') {
                const json name = json::parse(text.substr(i, end - i), nullptr, false);
                if (name.is_string() && name.get_ref<const std::string&>() == key) {
                    if (auto value = scalar_at(text, skip_space(text, after + 1)))
                        found = std::move(value);  // a repeated key counts as the reader counts it
                }
                // Goes on at the value and not after it, so that the brackets of a nested object
                // or list are counted.
                i = after + 1;
                continue;
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                break;
        }
        ++i;
    }
    return found;
}

std::optional<std::string> find_message_id(std::string_view text) {
    // The result is JSON, so a string comes back with its quotes and stays distinct from a number.
    return find_top_level_member(text, "id");
}

}  // namespace vorlane::core
