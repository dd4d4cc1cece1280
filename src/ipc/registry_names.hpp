#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "ipc/app_services.hpp"

namespace vorlane::ipc {

// The name between double quotes, or InvalidIdentifier: empty, longer than 256 characters, or
// holding anything but ASCII letters, digits, '_', '-' and '.'. The error quotes the name
// escaped (core::escape_for_message).
Result<std::string, IpcError> check_and_quote_name(std::string_view name);

// The quoted names joined by '.', or the error of the first name that fails.
Result<std::string, IpcError> quote_name_path(const std::vector<std::string>& names);

// The position of the first column named exactly `column`, or the Query shape error naming
// `label` and the result's columns.
Result<std::size_t, IpcError> find_column(const QueryResult& result, std::string_view label,
                                          std::string_view column);

// The "RequiredParams" text cut at commas, pieces trimmed of white space, empty pieces dropped.
std::vector<std::string> split_list(std::string_view text);

}  // namespace vorlane::ipc
