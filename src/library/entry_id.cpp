#include "library/entry_id.hpp"

#include "core/text.hpp"

#include <fmt/format.h>

namespace vorlane::library {
namespace {

bool segment_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The code point that starts at `text[pos]` (valid UTF-8) and its length in bytes.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
    for (std::size_t i = 1; i < length; ++i)
        value = (value << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    return {value, length};
}

}  // namespace

bool is_library_entry_id(std::string_view id) {
    if (id.empty() || id.size() > 200)
        return false;
    std::size_t segments = 1;
    std::size_t segment_length = 0;
    for (char c : id) {
        if (c == '/') {
            if (segment_length == 0)
                return false;
            ++segments;
            segment_length = 0;
        } else if (segment_char(c)) {
            ++segment_length;
        } else {
            return false;
        }
    }
    return segment_length > 0 && segments >= 2 && segments <= 4;
}

std::string escape_entry_id(std::string_view id) {
    // Invalid bytes cannot arrive through the command's JSON argument; should they ever, they
    // show as the replacement character.
    const std::string text = core::to_valid_utf8(id);
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [c, length] = decode_at(text, pos);
        pos += length;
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

std::string document_file_name(std::string_view id) {
    std::string name;
    for (char c : id) {
        if (c == '/')
            name += "__";
        else
            name += c;
    }
    return name + ".md";
}

}  // namespace vorlane::library
