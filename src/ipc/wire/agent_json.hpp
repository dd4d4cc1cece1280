#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "agent/agent_types.hpp"

// The page's JSON of the assistant's values.
namespace vorlane::ipc::wire {

// The event's name on the channel ("sessionStarted", "assistantText", ...).
std::string_view agent_event_name(const agent::AgentEvent& event);
// One channel message of a chat turn, {"event": name, "data": {...}}, as compact JSON text: absent
// optional values as null (a call's "agent" is left out), text that is not valid UTF-8 with
// replacement characters. Written straight into `out` (emptied first).
void write_agent_event(const agent::AgentEvent& event, std::string& out);
std::string agent_event_text(const agent::AgentEvent& event);
nlohmann::ordered_json turn_summary_json(const agent::TurnSummary& summary);
nlohmann::ordered_json agent_config_json(const agent::AgentConfigView& config);
nlohmann::ordered_json delegate_info_json(const agent::DelegateInfo& info);

}  // namespace vorlane::ipc::wire
