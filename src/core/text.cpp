/*
 * Measures, cuts, escapes and checks UTF-8 text that may contain broken bytes. The scans rest on
 * utf8_sequence_length, which decides where a character ends; where it answers 0, the lenient
 * functions step over one byte and go on, while is_valid_utf8 stops with false. Because counting
 * and cutting step alike, a limit means the same number of characters in both. None of the
 * functions keeps state.
 */
#include "core/text.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <cstring>

namespace vorlane::core {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not valid.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    std::uint32_t min;
    std::uint32_t code;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        // `min` is the smallest value that needs this length; a smaller result is an overlong
        // form. The bytes C0 80, for example, decode to 0, below the two-byte minimum 0x80.
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits. E2 82 AC starts with 0x2, becomes 0x82 and ends as
        // 0x20AC.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The bit patterns alone let through ED A0 80 (the surrogate 0xD800) and F4 90 80 80
    // (0x110000); both are refused here.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// The scalar value of the valid sequence of `length` bytes at text[i].
char32_t decode_sequence(std::string_view text, std::size_t i, std::size_t length) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    // `length` must be the non-zero answer of utf8_sequence_length for the same position, since
    // nothing is checked again here.
    char32_t value = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k)
        value = (value << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    return value;
}

}  // namespace

std::size_t count_chars(std::string_view text) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++chars) {
        const std::size_t length = utf8_sequence_length(text, i);
        i += length == 0 ? 1 : length;
    }
    return chars;
}

std::string escape_for_message(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_sequence_length(text, i);
        const char32_t c = length == 0 ? U'\uFFFD' : decode_sequence(text, i, length);
        i += length == 0 ? 1 : length;
        switch (c) {
            case U'\t':
                out += "\\t";
                break;
            case U'\r':
                out += "\\r";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\'':
            case U'"':
            case U'\\':
                out += '\\';
                out += static_cast<char>(c);
                break;
            default:
                if (c >= 0x20 && c <= 0x7E)
                    out += static_cast<char>(c);
                else
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        }
    }
    return out;
}

std::string_view take_chars(std::string_view text, std::size_t limit) {
    std::size_t i = 0;
    for (std::size_t chars = 0; i < text.size() && chars < limit; ++chars) {
        const std::size_t length = utf8_sequence_length(text, i);
        i += length == 0 ? 1 : length;
    }
    // The cut falls between characters, never inside a valid sequence. The result points into the
    // caller's text and must not outlive it.
    return text.substr(0, i);
}

std::string truncate_chars(std::string_view text, std::size_t limit) {
    const auto kept = take_chars(text, limit);
    if (kept.size() == text.size())
        return std::string(text);
    // The dots come on top of the limit: "abcd" with limit 3 gives "abc...", six characters.
    return std::string(kept) + "...";
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    // Only a first estimate: each invalid byte grows to three.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = utf8_sequence_length(bytes, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Advancing by one byte gives each bad byte its own replacement, so a cut-off E2 82
            // becomes two U+FFFD.
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // ASCII, the usual text, eight bytes at a time.
        std::uint64_t word = 0;
        if (i + sizeof word <= bytes.size()) {
            // memcpy reads the word at any alignment. Byte order does not matter, as the mask
            // tests the same bit in every byte.
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += sizeof word;
                continue;
            }
        }
        // Handles the last bytes, fewer than eight, and ASCII bytes that share a word with a
        // non-ASCII one.
        if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = utf8_sequence_length(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

}  // namespace vorlane::core
