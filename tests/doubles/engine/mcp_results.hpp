// The answers of the double's tools as MCP tool results: text content, and for rows also the
// structured content {"rows": [{column: value}]} the workbench turns into a table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp_sql.hpp"

namespace vorlane::double_engine {

// A result holding one text block; marked isError when `is_error`.
nlohmann::json text_result(const std::string& text, bool is_error);

// The result of a statement: its rows (at most `row_limit`) as JSON text and structured content,
// its completion tag when it returned no columns, or "ERROR: <message>" marked isError.
nlohmann::json rows_result(const SqlOutcome& outcome, std::optional<std::size_t> row_limit);

// The error text of a result marked isError, or none.
std::optional<std::string> result_error(const nlohmann::json& result);

}  // namespace vorlane::double_engine
