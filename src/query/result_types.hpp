#pragma once

#include "query/notice.hpp"
#include "query/row_batch.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorlane::query {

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
    RowBatch rows;
};
struct ResultNotice {
    Notice notice;
};
using ResultEvent = std::variant<ResultColumns, ResultRows, ResultNotice>;

}  // namespace vorlane::query
