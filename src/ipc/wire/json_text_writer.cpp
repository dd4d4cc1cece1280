#include "ipc/wire/json_text_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace vorlane::ipc {

namespace {

// What a byte needs inside a JSON string.
enum Kind : std::uint8_t {
    kCopy,     // ASCII that stands for itself
    kEscape,   // quotation mark, reverse solidus, control character
    kLead2,    // starts a two-byte UTF-8 sequence
    kLead3,    // starts a three-byte sequence
    kLead4,    // starts a four-byte sequence
    kInvalid,  // a continuation byte on its own, or a byte UTF-8 never uses
};

constexpr std::array<std::uint8_t, 256> make_kinds() {
    std::array<std::uint8_t, 256> kinds{};
    for (int byte = 0; byte < 256; ++byte) {
        if (byte < 0x20 || byte == '"' || byte == '\\')
            kinds[byte] = kEscape;
        else if (byte < 0x80)
            kinds[byte] = kCopy;
        else if (byte >= 0xC2 && byte <= 0xDF)
            kinds[byte] = kLead2;
        else if (byte >= 0xE0 && byte <= 0xEF)
            kinds[byte] = kLead3;
        else if (byte >= 0xF0 && byte <= 0xF4)
            kinds[byte] = kLead4;
        else
            kinds[byte] = kInvalid;
    }
    return kinds;
}

constexpr std::array<std::uint8_t, 256> kKinds = make_kinds();
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at `at` that starts with a lead of `kind`, or 0 when it
// is ill-formed (overlong, a surrogate, beyond U+10FFFF, or cut short).
std::size_t sequence_length(std::string_view text, std::size_t at, std::uint8_t kind) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const std::size_t left = text.size() - at;
    switch (kind) {
        case kLead2:
            return left >= 2 && continuation(bytes[1]) ? 2 : 0;
        case kLead3: {
            if (left < 3 || !continuation(bytes[1]) || !continuation(bytes[2]))
                return 0;
            if (bytes[0] == 0xE0 && bytes[1] < 0xA0)
                return 0;  // overlong
            if (bytes[0] == 0xED && bytes[1] >= 0xA0)
                return 0;  // surrogate
            return 3;
        }
        case kLead4: {
            if (left < 4 || !continuation(bytes[1]) || !continuation(bytes[2]) ||
                !continuation(bytes[3]))
                return 0;
            if (bytes[0] == 0xF0 && bytes[1] < 0x90)
                return 0;  // overlong
            if (bytes[0] == 0xF4 && bytes[1] >= 0x90)
                return 0;  // beyond U+10FFFF
            return 4;
        }
        default:
            return 0;
    }
}

// Eight bytes at a time: true when none of them needs a look of its own (each is ASCII that
// stands for itself: no control character, quotation mark, reverse solidus or byte of 0x80 and
// above). Cell text is mostly such runs, which are then passed over a word at a time.
bool plain_word(const char* at) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    const auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    const std::uint64_t control = (word - 0x20 * kOnes) & ~word & kHighs;
    const std::uint64_t quote = has_zero(word ^ ('"' * kOnes));
    const std::uint64_t backslash = has_zero(word ^ ('\\' * kOnes));
    return ((word & kHighs) | control | quote | backslash) == 0;
}

void append_code_unit(std::string& out, std::uint32_t unit) {
    constexpr std::string_view kHex = "0123456789abcdef";
    const char code[] = {'\\',
                         'u',
                         kHex[unit >> 12],
                         kHex[(unit >> 8) & 0xF],
                         kHex[(unit >> 4) & 0xF],
                         kHex[unit & 0xF]};
    out.append(code, sizeof code);
}

// The code point of a well-formed sequence of `length` bytes.
std::uint32_t code_point(const unsigned char* bytes, std::size_t length) {
    switch (length) {
        case 2:
            return (bytes[0] & 0x1Fu) << 6 | (bytes[1] & 0x3Fu);
        case 3:
            return (bytes[0] & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu);
        default:
            return (bytes[0] & 0x07u) << 18 | (bytes[1] & 0x3Fu) << 12 | (bytes[2] & 0x3Fu) << 6 |
                   (bytes[3] & 0x3Fu);
    }
}

void append_escape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '"':
            out.append("\\\"");
            return;
        case '\\':
            out.append("\\\\");
            return;
        case '\b':
            out.append("\\b");
            return;
        case '\t':
            out.append("\\t");
            return;
        case '\n':
            out.append("\\n");
            return;
        case '\f':
            out.append("\\f");
            return;
        case '\r':
            out.append("\\r");
            return;
        default:
            append_code_unit(out, byte);
    }
}

}  // namespace

void JsonTextWriter::beyond_ascii(const char* at, std::size_t length) {
    if (beyond_ == Beyond::utf8) {
        out_.append(at, length);
        return;
    }
    const std::uint32_t point = code_point(reinterpret_cast<const unsigned char*>(at), length);
    if (point < 0x10000) {
        append_code_unit(out_, point);
        return;
    }
    const std::uint32_t above = point - 0x10000;
    append_code_unit(out_, 0xD800 + (above >> 10));
    append_code_unit(out_, 0xDC00 + (above & 0x3FF));
}

void JsonTextWriter::number(std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
}

void JsonTextWriter::key(std::string_view name, bool first) {
    if (!first)
        out_.push_back(',');
    out_.push_back('"');
    out_.append(name);
    out_.append("\":");
}

void JsonTextWriter::string(std::string_view text) {
    out_.push_back('"');
    std::size_t run_start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (at + 8 <= text.size() && plain_word(text.data() + at)) {
            at += 8;
            continue;
        }
        // A word that needs a look: its bytes one by one (a sequence may run past it), before
        // the next word is tried whole.
        const std::size_t word_end = std::min(at + 8, text.size());
        while (at < word_end) {
            const std::uint8_t kind = kKinds[static_cast<unsigned char>(text[at])];
            if (kind == kCopy) {
                ++at;
                continue;
            }
            if (kind != kEscape && kind != kInvalid) {
                const std::size_t length = sequence_length(text, at, kind);
                if (length != 0 && beyond_ == Beyond::utf8) {
                    at += length;
                    continue;
                }
                if (length != 0) {
                    out_.append(text.data() + run_start, at - run_start);
                    beyond_ascii(text.data() + at, length);
                    at += length;
                    run_start = at;
                    continue;
                }
            }
            out_.append(text.data() + run_start, at - run_start);
            if (kind == kEscape)
                append_escape(out_, static_cast<unsigned char>(text[at]));
            else
                beyond_ascii(kReplacement.data(), kReplacement.size());
            ++at;
            run_start = at;
        }
    }
    out_.append(text.data() + run_start, at - run_start);
    out_.push_back('"');
}

void JsonTextWriter::optional_string(const std::optional<std::string>& text) {
    if (text)
        string(*text);
    else
        null();
}

void JsonTextWriter::string_list(const std::vector<std::string>& texts) {
    raw("[");
    for (std::size_t at = 0; at < texts.size(); ++at) {
        if (at != 0)
            raw(",");
        string(texts[at]);
    }
    raw("]");
}

}  // namespace vorlane::ipc
