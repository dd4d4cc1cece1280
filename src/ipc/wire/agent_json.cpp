/*
 * Writes the assistant's values as JSON in two ways: events go piece by piece through
 * JsonTextWriter into a string, while the other records are built as ordered_json trees that the
 * caller serialises. write_agent_event writes the outer braces, takes the name from EventName and
 * lets DataWriter fill "data". Both visitors must accept each alternative of AgentEvent, or
 * std::visit does not compile, so a new event needs an overload in both.
 */
#include "ipc/wire/agent_json.hpp"

#include "agent/records_json.hpp"
#include "core/json_write.hpp"
#include "ipc/wire/json_text_writer.hpp"

namespace vorlane::ipc::wire {
namespace {

using ordered = nlohmann::ordered_json;

// Both branches are wrapped to give the conditional one type; an empty optional becomes null.
template <typename T>
ordered nullable(const std::optional<T>& value) {
    return value ? ordered(*value) : ordered(nullptr);
}

void write_table(JsonTextWriter& json, const agent::ResultTable& table) {
    json.raw("{");
    json.key("columns", true);
    json.string_list(table.columns);
    json.key("rows");
    // The writer pulls the cells through two callbacks, one for a row's length and one for a cell,
    // so rows may differ in length. The explicit reference return type avoids copying each cell's
    // text.
    json.rows(
        table.rows.size(), [&](std::size_t row) { return table.rows[row].size(); },
        [&](std::size_t row, std::size_t column) -> const std::optional<std::string>& {
            return table.rows[row][column];
        });
    json.key("totalRows");
    // Written as stored, not counted from `table.rows`, so it can differ from the number of rows
    // sent when the table is truncated.
    json.number(table.total_rows);
    json.key("truncated");
    json.boolean(table.truncated);
    json.raw("}");
}

// Writes the members of the event's "data" object.
struct DataWriter {
    // A reference, so the members land in the same text as the braces around them, and the const
    // operators can still write through it.
    JsonTextWriter& json;

    void operator()(const agent::SessionStarted& e) const {
        // In each object the first key is passed with true and the later ones without it. Whoever
        // puts a new member in front must move that argument along.
        json.key("mode", true);
        json.string(e.mode);
        json.key("protocolVersion");
        json.string(e.protocol_version);
        json.key("tools");
        json.number(e.tools);
    }
    void operator()(const agent::DelegateStarted& e) const {
        json.key("mode", true);
        json.string(e.mode);
        json.key("agent");
        json.string(e.agent);
        json.key("version");
        json.string(e.version);
        json.key("protocol");
        json.string(e.protocol);
        json.key("model");
        json.optional_string(e.model);
        json.key("tools");
        json.number(e.tools);
    }
    void operator()(const agent::AssistantText& e) const {
        json.key("text", true);
        json.string(e.text);
    }
    void operator()(const agent::AssistantDelta& e) const {
        // Unlike AssistantText, a delta carries an id ahead of its piece of text.
        json.key("id", true);
        json.string(e.id);
        json.key("text");
        json.string(e.text);
    }
    void operator()(const agent::ToolCallStarted& e) const {
        json.key("id", true);
        json.string(e.id);
        json.key("tool");
        json.string(e.tool);
        // As the reader holds them: object members in the byte order of their names.
        json.key("arguments");
        // Already JSON text, so it goes in raw; the string call would turn the whole object into
        // one quoted string.
        json.raw(core::to_compact_json(e.arguments));
        json.key("sql");
        json.optional_string(e.sql);
        // Only calls made by a sub-agent name it.
        if (e.agent) {
            json.key("agent");
            json.string(*e.agent);
        }
        json.key("step");
        json.number(e.step);
    }
    void operator()(const agent::ApprovalRequested& e) const {
        const auto& r = e.request;
        json.key("request", true);
        json.raw("{");
        // The request is a nested object, so its first key is passed with true again, although
        // "request" was a first key just before.
        json.key("id", true);
        json.string(r.id);
        json.key("message");
        json.string(r.message);
        json.key("tool");
        json.optional_string(r.tool);
        json.key("queryClass");
        json.optional_string(r.query_class);
        json.key("sql");
        json.optional_string(r.sql);
        json.raw("}");
    }
    void operator()(const agent::ToolCallFinished& e) const {
        json.key("id", true);
        json.string(e.id);
        json.key("isError");
        json.boolean(e.is_error);
        json.key("text");
        json.string(e.text);
        // The key is out before the test, so both branches have to supply a value: the table
        // object or null.
        json.key("table");
        if (e.table)
            write_table(json, *e.table);
        else
            json.null();
        json.key("engineNotes");
        json.string_list(e.engine_notes);
        json.key("elapsedMs");
        json.number(e.elapsed_ms);
    }
    void operator()(const agent::AgentNotice& e) const {
        json.key("message", true);
        json.string(e.message);
    }
};

// The names are the page's contract and do not all follow the types: AgentNotice goes out as
// "notice". The returned views point to string literals, so they stay valid after the event is
// gone.
struct EventName {
    std::string_view operator()(const agent::SessionStarted&) const { return "sessionStarted"; }
    std::string_view operator()(const agent::DelegateStarted&) const { return "delegateStarted"; }
    std::string_view operator()(const agent::AssistantText&) const { return "assistantText"; }
    std::string_view operator()(const agent::AssistantDelta&) const { return "assistantDelta"; }
    std::string_view operator()(const agent::ToolCallStarted&) const { return "toolCallStarted"; }
    std::string_view operator()(const agent::ApprovalRequested&) const {
        return "approvalRequested";
    }
    std::string_view operator()(const agent::ToolCallFinished&) const { return "toolCallFinished"; }
    std::string_view operator()(const agent::AgentNotice&) const { return "notice"; }
};

}  // namespace

std::string_view agent_event_name(const agent::AgentEvent& event) {
    return std::visit(EventName{}, event);
}

// An AssistantText holding hi gives {"event":"assistantText","data":{"text":"hi"}}. DataWriter
// adds only the members, so the braces opened here must be closed here.
void write_agent_event(const agent::AgentEvent& event, std::string& out) {
    out.clear();
    JsonTextWriter json(out);
    json.raw("{\"event\":");
    json.string(agent_event_name(event));
    json.raw(",\"data\":{");
    std::visit(DataWriter{json}, event);
    json.raw("}}");
}

// For callers without a buffer to reuse, such as the callback in agent_send; each call builds a
// new string.
std::string agent_event_text(const agent::AgentEvent& event) {
    std::string out;
    write_agent_event(event, out);
    return out;
}

ordered turn_summary_json(const agent::TurnSummary& summary) {
    // A braced list whose elements are all pairs starting with a string is read by the library as
    // an object, and ordered_json keeps the pairs in this order.
    return {{"steps", summary.steps},
            {"toolCalls", summary.tool_calls},
            {"stopped", summary.stopped},
            // {"kind"}, with "detail" only for refused and other.
            {"stop", agent::stop_reason_json(summary.stop)},
            {"usage", agent::token_usage_json(summary.usage)}};
}

ordered agent_config_json(const agent::AgentConfigView& config) {
    // The backend's model and base URL are sent under "default..." keys, and its kind as text.
    // With no backends the page gets an empty array.
    ordered backends = ordered::array();
    for (const auto& backend : config.backends)
        backends.push_back({{"kind", core::backend_kind_text(backend.kind)},
                            {"defaultModel", backend.model},
                            {"defaultBaseUrl", backend.base_url},
                            {"keyOptional", backend.key_optional},
                            {"delegated", backend.delegated}});
    return {{"inference", core::inference_settings_json(config.inference)},
            {"hasKey", config.has_key},
            {"safetyMode", core::safety_mode_text(config.safety_mode)},
            {"backends", std::move(backends)},
            {"keychainAvailable", config.keychain_available}};
}

ordered delegate_info_json(const agent::DelegateInfo& info) {
    // Name and description are written directly, while usage and the current model may be null.
    ordered models = ordered::array();
    for (const auto& model : info.models)
        models.push_back({{"id", model.id},
                          {"name", model.name},
                          {"description", model.description},
                          {"usage", nullable(model.usage)}});
    return {{"version", info.version},
            {"currentModel", nullable(info.current_model)},
            {"models", std::move(models)}};
}

}  // namespace vorlane::ipc::wire
