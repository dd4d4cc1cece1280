#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent/agent_types.hpp"

namespace vorlane::agent::turnlog {

// The most rows a table carries.
inline constexpr std::size_t kMaxTableRows = 5000;

// The table of a structured result {"rows": [{column: value, ...}, ...]}; nothing for any other
// shape. Columns are every member name of every row (also past the cut), in the byte order of
// each row's names, first seen first; a string cell is kept as it is, null or a missing member
// is an absent cell, any other value its compact JSON.
std::optional<ResultTable> rows_to_table(const nlohmann::json& structured);

}  // namespace vorlane::agent::turnlog
