/*
 * Turns each query event into one line of text and keeps delivered rows apart, tagged with their
 * statement index. Events enter through the function from sink(), pass through record() and are
 * described there; tests read them back with events() and rows_of(). One mutex guards both lists,
 * and the readers return copies, so they may be called while a run is still delivering from
 * another thread.
 */
#pragma once

#include "query/query_event.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vorlane::query::testing {

// Records a run's events in a compact text form, e.g. "started 0/2 SELECT 1", "columns 0 a,b",
// "rows 0 500", "notice 0 WARNING 01000 text [detail]", "log 0 a|b", "finished 0 rows=3",
// "failed 0 ERROR 42601 message lost=0". `on_event` runs after each event is recorded.
class QueryEventRecorder {
  public:
    // Read without the mutex, so set it before events can arrive.
    std::function<void(const QueryEvent&)> on_event;

    // The returned function holds a plain pointer to this recorder, which must outlive every use
    // of it.
    QueryEventSink sink() {
        return [this](QueryEvent&& event) { record(std::move(event)); };
    }

    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

    // Every row delivered for statement `index`, in order.
    std::vector<Row> rows_of(std::uint64_t index) const {
        std::lock_guard lock(mutex_);
        std::vector<Row> rows;
        // Rows of all statements share one list in arrival order; filtering by index keeps that
        // order. An index without rows gives an empty vector.
        for (const auto& [at, row] : rows_)
            if (at == index)
                rows.push_back(row);
        return rows;
    }

  private:
    static std::string joined(const std::vector<std::string>& parts, const char* separator) {
        std::string text;
        for (const auto& part : parts)
            text += (text.empty() ? "" : separator) + part;
        return text;
    }

    // Tries the event types in turn. StatementFailed is what remains, and std::get would throw for
    // a type not handled above.
    static std::string describe(const QueryEvent& event) {
        if (auto* e = std::get_if<StatementStarted>(&event))
            return "started " + std::to_string(e->index) + "/" + std::to_string(e->total) + " " +
                   e->sql;
        if (auto* e = std::get_if<ColumnsEvent>(&event))
            return "columns " + std::to_string(e->index) + " " + joined(e->columns, ",");
        if (auto* e = std::get_if<RowsEvent>(&event))
            return "rows " + std::to_string(e->index) + " " + std::to_string(e->rows.size());
        if (auto* e = std::get_if<NoticeEvent>(&event))
            return "notice " + std::to_string(e->index) + " " + e->notice.severity + " " +
                   e->notice.code + " " + e->notice.message +
                   (e->notice.detail ? " [" + *e->notice.detail + "]" : "");
        if (auto* e = std::get_if<EngineLogEvent>(&event))
            return "log " + std::to_string(e->index) + " " + joined(e->lines, "|");
        if (auto* e = std::get_if<StatementFinished>(&event))
            return "finished " + std::to_string(e->index) + " rows=" + std::to_string(e->row_count);
        const auto& failed = std::get<StatementFailed>(event);
        // A missing severity or code is written as "-", so the words keep their places: "failed 0
        // - - message lost=1".
        return "failed " + std::to_string(failed.index) + " " +
               failed.error.severity.value_or("-") + " " + failed.error.code.value_or("-") + " " +
               failed.error.message + " lost=" + (failed.error.connection_lost ? "1" : "0");
    }

    void record(QueryEvent&& event) {
        {
            // The lock ends with this block, before the callback runs. std::mutex is not
            // recursive, so a callback that calls events() or rows_of() would otherwise deadlock.
            std::lock_guard lock(mutex_);
            events_.push_back(describe(event));
            // The event is only read here, not moved from, so the callback still gets it whole.
            if (auto* rows = std::get_if<RowsEvent>(&event))
                for (std::size_t row = 0; row < rows->rows.size(); ++row)
                    rows_.emplace_back(rows->index, rows->rows.row(row));
        }
        if (on_event)
            on_event(event);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::pair<std::uint64_t, Row>> rows_;
};

}  // namespace vorlane::query::testing
