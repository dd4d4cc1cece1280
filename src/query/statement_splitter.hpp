#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlane::query {

// Cuts an SQL text into statements at semicolons that stand outside single quotes, double quotes,
// line comments and block comments (which do not nest). Each statement keeps its inner text and
// comments unchanged but loses the white space at both ends; pieces made only of white space and
// comments are dropped. Backslash escapes and dollar quoting are not recognised. Never fails.
std::vector<std::string> split_statements(std::string_view sql);

}  // namespace vorlane::query
