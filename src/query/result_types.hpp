#pragma once

#include "query/notice.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorlane::query {

// A cell as the simple query protocol delivers it: text, or null.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// The whole result of one statement, gathered in memory (one-shot queries, readiness probe).
struct QueryResult {
    std::vector<std::string> columns;  // names of the last row description; empty when none came
    std::vector<Row> rows;
    std::vector<Notice> notices;
};

// The events one statement execution hands to its sink, in this order per result: columns, row
// batches; notices after all of them.
struct ResultColumns {
    std::vector<std::string> names;
};
struct ResultRows {
    std::vector<Row> rows;
};
struct ResultNotice {
    Notice notice;
};
using ResultEvent = std::variant<ResultColumns, ResultRows, ResultNotice>;

}  // namespace vorlane::query
