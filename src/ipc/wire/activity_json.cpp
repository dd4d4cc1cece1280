/*
 * Builds the activity answer as ordered JSON, where keys keep the order of their assignment, so
 * moving a line changes the output. activity_list_json encodes agent records with audit_entry_json
 * and leaves operator records to the history encoder in core.
 */
#include "ipc/wire/activity_json.hpp"

namespace vorlane::ipc::wire {

nlohmann::ordered_json audit_entry_json(const core::AuditEntry& entry) {
    // Both branches are wrapped because the conditional needs one common type. An absent value
    // becomes null and its key stays.
    const auto nullable = [](const auto& value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["timestamp"] = entry.timestamp;
    out["tool"] = entry.tool;
    out["mode"] = entry.mode;
    out["decision"] = entry.decision;
    out["queryClass"] = entry.query_class;
    out["sql"] = nullable(entry.sql);
    out["durationMs"] = nullable(entry.duration_ms);
    out["error"] = nullable(entry.error);
    return out;
}

nlohmann::ordered_json activity_list_json(const core::ActivityList& list) {
    // Created as an array so that an empty list is written as [] and not as null.
    nlohmann::ordered_json operator_entries = nlohmann::ordered_json::array();
    for (const auto& entry : list.operator_entries)
        operator_entries.push_back(core::history_entry_json(entry));
    nlohmann::ordered_json agent_entries = nlohmann::ordered_json::array();
    for (const auto& entry : list.agent_entries)
        agent_entries.push_back(audit_entry_json(entry));
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["operator"] = std::move(operator_entries);
    out["agent"] = std::move(agent_entries);
    return out;
}

}  // namespace vorlane::ipc::wire
