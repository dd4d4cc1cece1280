#pragma once

#include <string_view>

namespace vorlane::http {

// A header name is an HTTP token: letters, digits and !#$%&'*+-.^_`|~, at least one.
bool valid_header_name(std::string_view name);

// A header value holds no control character but tab (no line break can end it early).
bool valid_header_value(std::string_view value);

}  // namespace vorlane::http
