/*
 * Turns one run event into the JSON text of a channel message. The event's variant is visited by a
 * writer with one overload per event type, whose object becomes the message's data beside the
 * event's name. The ordered JSON type keeps members as inserted, where the library's default type
 * would sort them by key.
 */
#include "channel_json.hpp"

#include <nlohmann/json.hpp>

namespace vorlane::bench {

namespace {

using ordered = nlohmann::ordered_json;

// An absent text becomes JSON null, which stays distinct from an empty string.
ordered optional_text(const std::optional<std::string>& text) {
    return text ? ordered(*text) : ordered(nullptr);
}

struct DataWriter {
    ordered operator()(const query::StatementStarted& e) const {
        return {{"index", e.index}, {"total", e.total}, {"sql", e.sql}};
    }
    ordered operator()(const query::ColumnsEvent& e) const {
        return {{"index", e.index}, {"columns", e.columns}};
    }
    ordered operator()(const query::RowsEvent& e) const {
        // Starting from an explicit array makes a batch without rows come out as [] and not null.
        // A row holding the text 7 and a NULL cell becomes ["7",null].
        ordered rows = ordered::array();
        for (const auto& row : e.rows) {
            ordered cells = ordered::array();
            for (const auto& cell : row)
                cells.push_back(optional_text(cell));
            rows.push_back(std::move(cells));
        }
        return {{"index", e.index}, {"rows", std::move(rows)}};
    }
    ordered operator()(const query::NoticeEvent& e) const {
        return {{"index", e.index},
                {"notice",
                 {{"severity", e.notice.severity},
                  {"code", e.notice.code},
                  {"message", e.notice.message},
                  {"detail", optional_text(e.notice.detail)}}}};
    }
    ordered operator()(const query::EngineLogEvent& e) const {
        return {{"index", e.index}, {"lines", e.lines}};
    }
    ordered operator()(const query::StatementFinished& e) const {
        return {{"index", e.index}, {"rowCount", e.row_count}, {"elapsedMs", e.elapsed_ms}};
    }
    ordered operator()(const query::StatementFailed& e) const {
        return {{"index", e.index},
                {"error",
                 {{"severity", optional_text(e.error.severity)},
                  {"code", optional_text(e.error.code)},
                  {"message", e.error.message},
                  {"connectionLost", e.error.connection_lost}}},
                {"elapsedMs", e.elapsed_ms}};
    }
};

}  // namespace

std::string channel_message(const query::QueryEvent& event) {
    ordered message = ordered::object();
    message["event"] = query::query_event_name(event);
    message["data"] = std::visit(DataWriter{}, event);
    return message.dump(-1, ' ', false, ordered::error_handler_t::replace);
}

}  // namespace vorlane::bench
