#include "ipc/registry_names.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace vorlane::ipc {
namespace {

constexpr std::size_t kMaxNameChars = 256;

// Decodes one UTF-8 scalar at `pos` and advances it; invalid bytes give U+FFFD and advance one.
char32_t next_scalar(std::string_view text, std::size_t& pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    int length = byte < 0x80           ? 1
                 : (byte >> 5) == 0x6  ? 2
                 : (byte >> 4) == 0xE  ? 3
                 : (byte >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    char32_t value = length == 1 ? byte : byte & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        value = (value << 6) | (next & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += length;
    return value;
}

std::size_t count_scalars(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        next_scalar(text, pos);
    return count;
}

bool allowed_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// `text` without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t pos = begin;
        if (!is_white_space(next_scalar(text, pos)))
            break;
        begin = pos;
    }
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        const char32_t c = next_scalar(text, pos);
        if (!is_white_space(c))
            end = pos;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

std::string escape_name(std::string_view name) {
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        const char32_t c = next_scalar(name, pos);
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '"':
                out += "\\\"";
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

Result<std::string, IpcError> check_and_quote_name(std::string_view name) {
    if (name.empty())
        return fail(IpcError::invalid_identifier("The name is empty."));
    if (count_scalars(name) > kMaxNameChars)
        return fail(IpcError::invalid_identifier("The name is too long."));
    for (char c : name) {
        if (!allowed_name_char(c))
            return fail(IpcError::invalid_identifier(fmt::format(
                "'{}' is not a valid name. Names may contain letters, digits, underscores, "
                "hyphens and dots.",
                escape_name(name))));
    }
    return "\"" + std::string(name) + "\"";
}

Result<std::string, IpcError> quote_name_path(const std::vector<std::string>& names) {
    std::string path;
    for (const auto& name : names) {
        auto quoted = check_and_quote_name(name);
        if (!quoted)
            return fail(quoted.error());
        if (!path.empty())
            path += '.';
        path += *quoted;
    }
    return path;
}

Result<std::size_t, IpcError> find_column(const QueryResult& result, std::string_view label,
                                          std::string_view column) {
    for (std::size_t i = 0; i < result.columns.size(); ++i) {
        if (result.columns[i] == column)
            return i;
    }
    return fail(IpcError::query(
        fmt::format("{} returned an unexpected shape: no '{}' column. Columns were: {}.", label,
                    column, fmt::join(result.columns, ", "))));
}

std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
            comma = text.size();
        auto piece = trim_white_space(text.substr(start, comma - start));
        if (!piece.empty())
            items.emplace_back(piece);
        start = comma + 1;
    }
    return items;
}

}  // namespace vorlane::ipc
