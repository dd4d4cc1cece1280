#pragma once

#include "query/notice.hpp"

#include <optional>
#include <string>

namespace vorlane::query {

// Decides whether a notice is shown, and with which detail. A notice without a detail always
// passes. A detail equal to `last_detail` is a repetition and drops the notice; a detail that
// extends `last_detail` is shown as the added part (leading white space removed), and the notice
// is dropped when nothing is left. Every detail that is not a plain repetition becomes the new
// `last_detail`. Returns the notice to show, or nothing.
std::optional<Notice> apply_notice_rule(std::string& last_detail, Notice notice);

}  // namespace vorlane::query
