// What a built-in statement answers: a whole result, or an error.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorlane::double_engine {

using Cell = std::optional<std::string>;  // none is SQL NULL

struct ResultSet {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
    std::string tag;  // CommandComplete text; empty means "SELECT <rows>"
};

struct StatementError {
    std::string code;  // SQLSTATE
    std::string message;
    std::optional<std::string> detail;
};

using StatementAnswer = std::variant<ResultSet, StatementError>;

}  // namespace vorlane::double_engine
