/*
 * Recognises ASCII and wider Unicode white space in UTF-8 text and trims it by narrowing string
 * views, without copying. One test looks forward from a position and drives the leading trim,
 * another looks at the last bytes and drives the trailing trim. Both return a byte length, and the
 * trimming loops stop at 0.
 */
#include "query/white_space.hpp"

#include <array>

namespace vorlane::query {

namespace {

// The non-ASCII members of Unicode's White_Space property, in UTF-8.
constexpr std::array<std::string_view, 17> kWideWhiteSpace = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
};
constexpr std::array<std::string_view, 2> kMoreWideWhiteSpace = {"\xE2\x81\x9F", "\xE3\x80\x80"};

bool is_ascii_white_space(char c) {
    // The range from '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage
    // return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Length of the wide white-space character that `text` starts with, or 0.
std::size_t wide_prefix_length(std::string_view text) {
    for (auto space : kWideWhiteSpace) {
        if (text.starts_with(space))
            return space.size();
    }
    for (auto space : kMoreWideWhiteSpace) {
        if (text.starts_with(space))
            return space.size();
    }
    return 0;
}

// Length of the white-space character that `text` ends with, or 0.
std::size_t white_space_suffix_length(std::string_view text) {
    if (text.empty())
        return 0;
    if (is_ascii_white_space(text.back()))
        return 1;
    // The wide characters take two or three bytes, so both tail lengths are tried. The match must
    // fill the whole tail: "\xC2\xA0x" starts with a two-byte space but ends in x, and gives 0.
    for (std::size_t length : {2u, 3u}) {
        if (text.size() >= length &&
            wide_prefix_length(text.substr(text.size() - length)) == length)
            return length;
    }
    return 0;
}

}  // namespace

std::size_t white_space_length_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size())
        return 0;
    if (is_ascii_white_space(text[pos]))
        return 1;
    // An ASCII byte starts no wide character, so the table search is skipped. The cast matters
    // where char is signed and bytes from 0x80 up would be negative.
    if (static_cast<unsigned char>(text[pos]) < 0x80)
        return 0;
    return wide_prefix_length(text.substr(pos));
}

std::string_view trim_leading_white_space(std::string_view text) {
    while (const std::size_t length = white_space_length_at(text, 0))
        text.remove_prefix(length);
    return text;
}

std::string_view trim_white_space(std::string_view text) {
    text = trim_leading_white_space(text);
    while (const std::size_t length = white_space_suffix_length(text))
        text.remove_suffix(length);
    return text;
}

}  // namespace vorlane::query
