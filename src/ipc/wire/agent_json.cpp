#include "ipc/wire/agent_json.hpp"

#include "agent/records_json.hpp"
#include "core/json_write.hpp"

namespace vorlane::ipc::wire {
namespace {

using ordered = nlohmann::ordered_json;

template <typename T>
ordered nullable(const std::optional<T>& value) {
    return value ? ordered(*value) : ordered(nullptr);
}

ordered table_json(const agent::ResultTable& table) {
    ordered rows = ordered::array();
    for (const auto& row : table.rows) {
        ordered cells = ordered::array();
        for (const auto& cell : row)
            cells.push_back(nullable(cell));
        rows.push_back(std::move(cells));
    }
    return {{"columns", table.columns},
            {"rows", std::move(rows)},
            {"totalRows", table.total_rows},
            {"truncated", table.truncated}};
}

struct EventData {
    ordered operator()(const agent::SessionStarted& e) const {
        return {{"mode", e.mode}, {"protocolVersion", e.protocol_version}, {"tools", e.tools}};
    }
    ordered operator()(const agent::DelegateStarted& e) const {
        return {{"mode", e.mode},         {"agent", e.agent},           {"version", e.version},
                {"protocol", e.protocol}, {"model", nullable(e.model)}, {"tools", e.tools}};
    }
    ordered operator()(const agent::AssistantText& e) const { return {{"text", e.text}}; }
    ordered operator()(const agent::AssistantDelta& e) const {
        return {{"id", e.id}, {"text", e.text}};
    }
    ordered operator()(const agent::ToolCallStarted& e) const {
        ordered data = {{"id", e.id},
                        {"tool", e.tool},
                        {"arguments", ordered::parse(e.arguments.dump())},
                        {"sql", nullable(e.sql)}};
        // Only calls made by a sub-agent name it.
        if (e.agent)
            data["agent"] = *e.agent;
        data["step"] = e.step;
        return data;
    }
    ordered operator()(const agent::ApprovalRequested& e) const {
        const auto& r = e.request;
        return {{"request",
                 {{"id", r.id},
                  {"message", r.message},
                  {"tool", nullable(r.tool)},
                  {"queryClass", nullable(r.query_class)},
                  {"sql", nullable(r.sql)}}}};
    }
    ordered operator()(const agent::ToolCallFinished& e) const {
        return {{"id", e.id},
                {"isError", e.is_error},
                {"text", e.text},
                {"table", e.table ? table_json(*e.table) : ordered(nullptr)},
                {"engineNotes", e.engine_notes},
                {"elapsedMs", e.elapsed_ms}};
    }
    ordered operator()(const agent::AgentNotice& e) const { return {{"message", e.message}}; }
};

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

ordered agent_event_json(const agent::AgentEvent& event) {
    return {{"event", agent_event_name(event)}, {"data", std::visit(EventData{}, event)}};
}

std::string agent_event_text(const agent::AgentEvent& event) {
    return core::to_compact_json(agent_event_json(event));
}

ordered turn_summary_json(const agent::TurnSummary& summary) {
    return {{"steps", summary.steps},
            {"toolCalls", summary.tool_calls},
            {"stopped", summary.stopped},
            // {"kind"}, with "detail" only for refused and other.
            {"stop", agent::stop_reason_json(summary.stop)},
            {"usage", agent::token_usage_json(summary.usage)}};
}

ordered agent_config_json(const agent::AgentConfigView& config) {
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
