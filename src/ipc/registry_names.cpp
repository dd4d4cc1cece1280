/*
 * Puts names between double quotes after checking each character; the allowed set holds no quote,
 * so the quoted form needs no escaping. quote_name_path runs that check on each part of a path and
 * stops at the first failure. find_column and split_list stand apart from it.
 */
#include "ipc/registry_names.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/text.hpp"
#include "core/white_space.hpp"
#include "ipc/ipc_texts.hpp"

namespace vorlane::ipc {
namespace {

constexpr std::size_t kMaxNameChars = 256;

// Explicit ASCII ranges instead of the locale-dependent isalnum; bytes of multi-byte characters
// match none of them and are refused.
bool allowed_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

}  // namespace

Result<std::string, IpcError> check_and_quote_name(std::string_view name) {
    if (name.empty())
        return fail(IpcError::invalid_identifier(texts::kNameEmpty));
    // Tested before the characters, so an overlong name with a bad character is reported as too
    // long.
    if (core::count_chars(name) > kMaxNameChars)
        return fail(IpcError::invalid_identifier(texts::kNameTooLong));
    for (char c : name) {
        if (!allowed_name_char(c))
            return fail(IpcError::invalid_identifier(
                fmt::format(texts::kNameInvalid, core::escape_for_message(name))));
    }
    return "\"" + std::string(name) + "\"";
}

Result<std::string, IpcError> quote_name_path(const std::vector<std::string>& names) {
    std::string path;
    for (const auto& name : names) {
        auto quoted = check_and_quote_name(name);
        if (!quoted)
            return fail(quoted.error());
        // Empty only before the first part, as a quoted part has at least three characters. The
        // names a and b.c give "a"."b.c"; no names give an empty path.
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
        fmt::format(texts::kUnexpectedShape, label, column, fmt::join(result.columns, ", "))));
}

std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // With "a, b," the starts are 0, 2 and 5; the last equals the size, gives an empty piece that
    // is dropped, and moves start to 6, which ends the loop.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
            comma = text.size();
        auto piece = core::trim_white_space(text.substr(start, comma - start));
        if (!piece.empty())
            items.emplace_back(piece);
        start = comma + 1;
    }
    return items;
}

}  // namespace vorlane::ipc
