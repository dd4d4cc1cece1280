/*
 * Turns a statement's outcome into an MCP tool result and reads the error text back out of one.
 * Failures, statements without columns and row sets all pass through text_result, so a result from
 * here has its text at content[0], which is where result_error looks.
 */
#include "mcp_results.hpp"

namespace vorlane::double_engine {

using json = nlohmann::json;

json text_result(const std::string& text, bool is_error) {
    json result = {{"content", {{{"type", "text"}, {"text", text}}}}};
    if (is_error) {
        result["isError"] = true;
    }
    return result;
}

json rows_result(const SqlOutcome& outcome, std::optional<std::size_t> row_limit) {
    if (outcome.error) {
        return text_result("ERROR: " + *outcome.error, true);
    }
    if (outcome.columns.empty()) {
        return text_result(outcome.tag, false);
    }
    json rows = json::array();
    for (const auto& row : outcome.rows) {
        if (row_limit && rows.size() >= *row_limit) {
            break;
        }
        json object = json::object();
        // A row shorter than the column list gives an object without the trailing keys, and
        // columns sharing a name leave one key holding the last value.
        for (std::size_t c = 0; c < outcome.columns.size() && c < row.size(); ++c) {
            object[outcome.columns[c]] = row[c] ? json(*row[c]) : json();
        }
        rows.push_back(std::move(object));
    }
    // The text is dumped before the rows are moved into structuredContent; after the move there
    // would be nothing left to dump.
    std::string text;
    try {
        text = rows.dump();
    } catch (const json::type_error&) {
        // Text that is not UTF-8 (SELECT CAST(X'FF' AS TEXT)) has no JSON form.
        return text_result("ERROR: the result holds text that is not valid UTF-8", true);
    }
    json result = text_result(text, false);
    result["structuredContent"] = {{"rows", std::move(rows)}};
    return result;
}

std::optional<std::string> result_error(const json& result) {
    if (!result.value("isError", false)) {
        return std::nullopt;
    }
    return result["content"][0]["text"].get<std::string>();
}

}  // namespace vorlane::double_engine
