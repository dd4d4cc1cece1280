/*
 * Turns the events and the summary of a run into JSON text. write_query_event writes the envelope
 * and the event's index itself, then visits the event with DataWriter, which adds the remaining
 * members to the still open "data" object. The pieces share one JsonTextWriter over the caller's
 * string, so the text comes out in call order and every brace opened with raw must be closed by
 * hand. The summary is instead built as an ordered JSON value and dumped.
 */
#include "ipc/wire/query_events_json.hpp"

#include "ipc/wire/json_text_writer.hpp"

#include <nlohmann/json.hpp>

namespace vorlane::ipc {
namespace {

void rows(JsonTextWriter& json, const query::RowBatch& batch) {
    json.rows(
        batch.size(), [&](std::size_t row) { return batch.cell_count(row); },
        [&](std::size_t row, std::size_t column) { return batch.cell(row, column); });
}

// Writes the "data" object's members after "index".
struct DataWriter {
    JsonTextWriter& json;

    // Members here start with a comma, since "index" already stands in the object. For index 2,
    // row_count 5 and elapsed_ms 12, the finished statement's data reads
    // {"index":2,"rowCount":5,"elapsedMs":12}.
    void operator()(const StatementStarted& e) const {
        json.key("total");
        json.number(e.total);
        json.key("sql");
        json.string(e.sql);
    }
    void operator()(const ColumnsEvent& e) const {
        json.key("columns");
        json.string_list(e.columns);
    }
    void operator()(const RowsEvent& e) const {
        json.key("rows");
        rows(json, e.rows);
    }
    void operator()(const NoticeEvent& e) const {
        json.key("notice");
        json.raw("{");
        // A nested object has just been opened, so its first key must go without the comma.
        json.key("severity", true);
        json.string(e.notice.severity);
        json.key("code");
        json.string(e.notice.code);
        json.key("message");
        json.string(e.notice.message);
        json.key("detail");
        json.optional_string(e.notice.detail);
        json.raw("}");
    }
    void operator()(const EngineLogEvent& e) const {
        json.key("lines");
        json.string_list(e.lines);
    }
    void operator()(const StatementFinished& e) const {
        json.key("rowCount");
        json.number(e.row_count);
        json.key("elapsedMs");
        json.number(e.elapsed_ms);
    }
    void operator()(const StatementFailed& e) const {
        json.key("error");
        json.raw("{");
        json.key("severity", true);
        json.optional_string(e.error.severity);
        json.key("code");
        json.optional_string(e.error.code);
        json.key("message");
        json.string(e.error.message);
        json.key("connectionLost");
        json.boolean(e.error.connection_lost);
        json.raw("}");
        // The error object is closed by now, so this member belongs to "data" and takes a comma.
        json.key("elapsedMs");
        json.number(e.elapsed_ms);
    }
};

std::uint64_t index_of(const QueryEvent& event) {
    // The generic lambda compiles only while each alternative of QueryEvent has an index, so a new
    // event type needs one, as well as an overload in DataWriter.
    return std::visit([](const auto& e) -> std::uint64_t { return e.index; }, event);
}

}  // namespace

void write_query_event(const QueryEvent& event, std::string& out) {
    out.clear();
    JsonTextWriter json(out, JsonTextWriter::Beyond::escaped);
    json.raw("{\"event\":");
    json.string(query::query_event_name(event));
    json.raw(",\"data\":{");
    json.key("index", true);
    json.number(index_of(event));
    std::visit(DataWriter{json}, event);
    json.raw("}}");
}

std::string query_event_json(const QueryEvent& event) {
    std::string out;
    write_query_event(event, out);
    return out;
}

std::string run_summary_json(const RunSummary& summary) {
    nlohmann::ordered_json out = {{"statements", summary.statements},
                                  {"completed", summary.completed},
                                  {"failed", summary.failed},
                                  {"abandoned", summary.abandoned},
                                  {"elapsedMs", summary.elapsed_ms}};
    return out.dump();
}

}  // namespace vorlane::ipc
