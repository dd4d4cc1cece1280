#pragma once

#include "query/notice.hpp"
#include "query/result_types.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace vorlane::query {

// The events of one statement run, in the order the run produces them for each statement. The
// command layer writes each as the channel message {"event": name, "data": {...}}; the names are
// statementStarted, columns, rows, notice, engineLog, statementFinished and statementFailed.
struct StatementStarted {
    std::uint64_t index;
    std::uint64_t total;
    std::string sql;
};
struct ColumnsEvent {
    std::uint64_t index;
    std::vector<std::string> columns;
};
struct RowsEvent {
    std::uint64_t index;
    RowBatch rows;
};
struct NoticeEvent {
    std::uint64_t index;
    Notice notice;
};
struct EngineLogEvent {
    std::uint64_t index;
    std::vector<std::string> lines;
};
struct StatementFinished {
    std::uint64_t index;
    std::uint64_t row_count;
    std::uint64_t elapsed_ms;
};
struct StatementFailed {
    std::uint64_t index;
    StatementError error;
    std::uint64_t elapsed_ms;
};
using QueryEvent = std::variant<StatementStarted, ColumnsEvent, RowsEvent, NoticeEvent,
                                EngineLogEvent, StatementFinished, StatementFailed>;

// The event's name on the channel ("statementStarted", "columns", ...).
const char* query_event_name(const QueryEvent& event);

// Receives a run's events one at a time, in order, on the run's task. It cannot fail or stop the
// run; rows arrive by move and are not kept by the run.
using QueryEventSink = std::function<void(QueryEvent&&)>;

// Awaited by a run before it reads more of a result from the engine: completes once the receiver
// of the events can take more, so a receiver that falls behind holds the reading back (the engine
// then waits on its side of the connection). It is raced by abandonment like any wait of the run.
// Empty: the run reads as fast as the engine sends.
using ReadPace = std::function<boost::asio::awaitable<void>()>;

// The result of a run. At most one of failed and abandoned is true.
struct RunSummary {
    std::uint64_t statements = 0;  // statements the text was split into
    std::uint64_t completed = 0;   // statements that ended with statementFinished
    bool failed = false;
    bool abandoned = false;
    std::uint64_t elapsed_ms = 0;  // from the end of the split to the end of the last statement

    friend bool operator==(const RunSummary&, const RunSummary&) = default;
};

}  // namespace vorlane::query
