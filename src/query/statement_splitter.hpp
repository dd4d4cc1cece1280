#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::query {

// Where one statement lies in the text it was cut from.
struct StatementSpan {
    std::size_t offset;
    std::size_t length;
    friend bool operator==(const StatementSpan&, const StatementSpan&) = default;
};

// Cuts an SQL text into statements at semicolons that stand outside single quotes, double quotes,
// line comments and block comments (which do not nest). Each statement keeps its inner text and
// comments unchanged but loses the white space at both ends; pieces made only of white space and
// comments are dropped. Backslash escapes and dollar quoting are not recognised. Never fails.
std::vector<std::string> split_statements(std::string_view sql);

// The statements of split_statements as places in `sql`, in order.
std::vector<StatementSpan> statement_spans(std::string_view sql);

}  // namespace vorlane::query
