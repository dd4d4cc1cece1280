/*
 * Recognises and trims white space in UTF-8 text, beyond ASCII too. Two helpers measure one
 * white-space character at either end of a text, and the public functions repeat or reposition
 * them. Results are views into the caller's text; nothing is copied.
 */
#include "core/white_space.hpp"

#include <array>
#include <cstdint>

namespace vorlane::core {

namespace {

// The UTF-8 forms of the white-space characters outside ASCII.
constexpr std::array<std::string_view, 18> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
};
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

bool is_ascii_space(char c) {
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Length in bytes of the white-space character that starts `text`, or 0.
std::size_t space_at_start(std::string_view text) {
    if (text.empty())
        return 0;
    if (is_ascii_space(text.front()))
        return 1;
    if (text.starts_with(kIdeographicSpace))
        return kIdeographicSpace.size();
    // No entry is the beginning of another, so the order of the table does not affect the result.
    for (auto space : kWideSpaces) {
        if (text.starts_with(space))
            return space.size();
    }
    return 0;
}

// Length in bytes of the white-space character that ends `text`, or 0.
std::size_t space_at_end(std::string_view text) {
    if (text.empty())
        return 0;
    if (is_ascii_space(text.back()))
        return 1;
    if (text.ends_with(kIdeographicSpace))
        return kIdeographicSpace.size();
    for (auto space : kWideSpaces) {
        if (text.ends_with(space))
            return space.size();
    }
    return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    while (const auto n = space_at_start(text))
        text.remove_prefix(n);
    // A text of white space alone is already empty here, and space_at_end answers 0 for it.
    while (const auto n = space_at_end(text))
        text.remove_suffix(n);
    return text;
}

std::size_t white_space_length_at(std::string_view text, std::size_t pos) {
    // The bound check gives 0 at or past the end, where substr would throw for a position beyond
    // the size.
    return pos < text.size() ? space_at_start(text.substr(pos)) : 0;
}

bool is_blank(std::string_view text) {
    return trim_white_space(text).empty();
}

}  // namespace vorlane::core
