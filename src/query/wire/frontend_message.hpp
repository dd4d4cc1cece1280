#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlane::query::wire {

// The start-up message of protocol 3.0 with the given parameters (name, value), in order.
std::string startup_message(const std::vector<std::pair<std::string, std::string>>& parameters);

// A simple-query Query message carrying `sql` unchanged. `sql` must not contain a NUL character.
std::string query_message(std::string_view sql);

// The Terminate message, a polite goodbye before the socket closes.
std::string terminate_message();

}  // namespace vorlane::query::wire
