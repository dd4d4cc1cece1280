#pragma once

#include "query/result_types.hpp"
#include "query/row_batcher.hpp"

#include <string>
#include <vector>

namespace vorlane::query::testing {

// Records result events in a compact text form ("columns a,b", "rows 500", "notice WARNING 01000
// text [detail]") and keeps the rows of every batch for closer checks.
struct EventRecorder {
    std::vector<std::string> events;
    std::vector<std::vector<Row>> batches;
    std::vector<Notice> notices;

    ResultSink sink() {
        return [this](ResultEvent&& event) { record(std::move(event)); };
    }

    void record(ResultEvent&& event) {
        if (auto* columns = std::get_if<ResultColumns>(&event)) {
            std::string names;
            for (const auto& name : columns->names)
                names += (names.empty() ? "" : ",") + name;
            events.push_back("columns " + names);
        } else if (auto* rows = std::get_if<ResultRows>(&event)) {
            events.push_back("rows " + std::to_string(rows->rows.size()));
            batches.push_back(rows->rows.to_rows());
        } else {
            const Notice& notice = std::get<ResultNotice>(event).notice;
            events.push_back("notice " + notice.severity + " " + notice.code + " " +
                             notice.message + (notice.detail ? " [" + *notice.detail + "]" : ""));
            notices.push_back(notice);
        }
    }
};

}  // namespace vorlane::query::testing
