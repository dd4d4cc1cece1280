/*
 * Gives each run event its channel name by visiting the variant; the names are string literals, so
 * the returned pointer stays valid after the event is gone.
 */
#include "query/query_event.hpp"

namespace vorlane::query {

namespace {

// Without a catch-all overload, a new QueryEvent alternative that has no name here fails to
// compile.
struct EventName {
    const char* operator()(const StatementStarted&) const { return "statementStarted"; }
    const char* operator()(const ColumnsEvent&) const { return "columns"; }
    const char* operator()(const RowsEvent&) const { return "rows"; }
    const char* operator()(const NoticeEvent&) const { return "notice"; }
    const char* operator()(const EngineLogEvent&) const { return "engineLog"; }
    const char* operator()(const StatementFinished&) const { return "statementFinished"; }
    const char* operator()(const StatementFailed&) const { return "statementFailed"; }
};

}  // namespace

const char* query_event_name(const QueryEvent& event) {
    return std::visit(EventName{}, event);
}

}  // namespace vorlane::query
