/*
 * Turns query events and the run's summary into compact JSON text for the page. An event is
 * dispatched by its type to a writer that builds its data and wraps it in a common envelope naming
 * the event; the summary is written bare. Members keep the order in which they are written here,
 * since the ordered JSON type is used.
 */
#include "ipc/query_events_json.hpp"

#include <nlohmann/json.hpp>

namespace vorlane::ipc {
namespace {

using ordered = nlohmann::ordered_json;

// Keeps an absent text apart from an empty one: null against "".
ordered optional_text(const std::optional<std::string>& text) {
    return text ? ordered(*text) : ordered(nullptr);
}

// A batch without rows gives [], because the value starts as an array; a default-made one would be
// null. Each row is walked by its own cell count, and a null cell becomes null, not "".
ordered rows_json(const query::RowBatch& rows) {
    ordered out = ordered::array();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        ordered cells = ordered::array();
        for (std::size_t column = 0; column < rows.cell_count(row); ++column) {
            const auto cell = rows.cell(row, column);
            cells.push_back(cell ? ordered(std::string(*cell)) : ordered(nullptr));
        }
        out.push_back(std::move(cells));
    }
    return out;
}

// Has one overload for each event type and no catch-all, so an event type added to the variant
// without a writer here fails to compile.
struct EventWriter {
    ordered operator()(const StatementStarted& e) const {
        return envelope("statementStarted",
                        {{"index", e.index}, {"total", e.total}, {"sql", e.sql}});
    }
    ordered operator()(const ColumnsEvent& e) const {
        return envelope("columns", {{"index", e.index}, {"columns", e.columns}});
    }
    ordered operator()(const RowsEvent& e) const {
        return envelope("rows", {{"index", e.index}, {"rows", rows_json(e.rows)}});
    }
    ordered operator()(const NoticeEvent& e) const {
        // A notice always has a severity and a code; only its detail can be null.
        ordered notice = {{"severity", e.notice.severity},
                          {"code", e.notice.code},
                          {"message", e.notice.message},
                          {"detail", optional_text(e.notice.detail)}};
        return envelope("notice", {{"index", e.index}, {"notice", std::move(notice)}});
    }
    ordered operator()(const EngineLogEvent& e) const {
        return envelope("engineLog", {{"index", e.index}, {"lines", e.lines}});
    }
    ordered operator()(const StatementFinished& e) const {
        return envelope(
            "statementFinished",
            {{"index", e.index}, {"rowCount", e.row_count}, {"elapsedMs", e.elapsed_ms}});
    }
    ordered operator()(const StatementFailed& e) const {
        // Here severity and code may both be missing, unlike in a notice, so the page must accept
        // null for them.
        ordered error = {{"severity", optional_text(e.error.severity)},
                         {"code", optional_text(e.error.code)},
                         {"message", e.error.message},
                         {"connectionLost", e.error.connection_lost}};
        return envelope(
            "statementFailed",
            {{"index", e.index}, {"error", std::move(error)}, {"elapsedMs", e.elapsed_ms}});
    }

    // Gives, for example, {"event":"rows","data":{"index":0,"rows":[["1",null]]}}. The page tells
    // events apart by the name, so a changed name must change there too.
    static ordered envelope(const char* name, ordered data) {
        ordered message = ordered::object();
        message["event"] = name;
        message["data"] = std::move(data);
        return message;
    }
};

}  // namespace

// Bytes that are not valid UTF-8 are replaced with U+FFFD; the default handling would throw, and
// one odd cell would cost the whole event. The -1 keeps the text on one line.
std::string query_event_json(const QueryEvent& event) {
    return std::visit(EventWriter{}, event).dump(-1, ' ', false, ordered::error_handler_t::replace);
}

// Has no event and data wrapper because it is the command's reply, not a channel message.
std::string run_summary_json(const RunSummary& summary) {
    ordered out = {{"statements", summary.statements},
                   {"completed", summary.completed},
                   {"failed", summary.failed},
                   {"abandoned", summary.abandoned},
                   {"elapsedMs", summary.elapsed_ms}};
    return out.dump();
}

}  // namespace vorlane::ipc
