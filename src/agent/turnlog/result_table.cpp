/*
 * Turns the rows of a structured tool result into a table in two passes: the first collects the
 * columns, the second fills the cells of the rows that are kept.
 */
#include "agent/turnlog/result_table.hpp"

#include <algorithm>

#include "core/json_write.hpp"

namespace vorlane::agent::turnlog {

std::optional<ResultTable> rows_to_table(const nlohmann::json& structured) {
    if (!structured.is_object())
        return std::nullopt;
    const auto source = structured.find("rows");
    if (source == structured.end() || !source->is_array())
        return std::nullopt;
    ResultTable table;
    // Visits the rows past the cut too, so a single one that is not an object rejects the whole
    // table.
    for (const auto& row : *source) {
        if (!row.is_object())
            return std::nullopt;
        for (const auto& [name, value] : row.items())
            if (std::find(table.columns.begin(), table.columns.end(), name) == table.columns.end())
                table.columns.push_back(name);
    }
    const auto kept = std::min(source->size(), kMaxTableRows);
    table.rows.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const auto& row = (*source)[i];
        std::vector<Cell> cells;
        cells.reserve(table.columns.size());
        // Following the column list gives each row the same width: {"a": 1} and {"b": "x"} become
        // ("1", absent) and (absent, "x").
        for (const auto& column : table.columns) {
            const auto value = row.find(column);
            if (value == row.end() || value->is_null())
                cells.emplace_back();
            else if (value->is_string())
                cells.emplace_back(value->get<std::string>());
            else
                cells.emplace_back(core::to_compact_json(*value));
        }
        table.rows.push_back(std::move(cells));
    }
    // Counts the source rows, not the kept ones: 5001 rows give 5000 kept, a total of 5001 and
    // truncated set.
    table.total_rows = source->size();
    table.truncated = source->size() > kMaxTableRows;
    return table;
}

}  // namespace vorlane::agent::turnlog
