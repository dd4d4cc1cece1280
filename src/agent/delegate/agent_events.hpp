#pragma once

// The delegated path's events and summary in the agent interface's own types, for the chat
// command's event sink and reply.

#include "agent/agent_types.hpp"
#include "agent/delegate/delegate_events.hpp"
#include "agent/delegate/delegated_turn.hpp"

#include <functional>
#include <optional>

namespace vorlane::agent::delegate {

// Makes a tool result's table of its structured content (none when it holds no rows).
using TableMaker = std::function<std::optional<ResultTable>(const nlohmann::json&)>;

// The event as the interface receives it; a finished call's table made by `table_of`.
AgentEvent to_agent_event(DelegateEvent event, const TableMaker& table_of);

// The turn's summary as the chat command answers it.
TurnSummary to_turn_summary(const DelegatedTurnSummary& summary);

}  // namespace vorlane::agent::delegate
