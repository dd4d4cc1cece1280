#pragma once

#include "agent/agent_types.hpp"

// The events of one chat turn, as the turn's sink receives them: the values that cross to the
// command layer, which writes them for the page.
namespace vorlane::agent::turnlog {

using agent::AgentEvent;
using agent::ApprovalRequest;
using agent::ApprovalRequested;
using agent::AssistantDelta;
using agent::AssistantText;
using agent::DelegateStarted;
using agent::SessionStarted;
using agent::ToolCallFinished;
using agent::ToolCallStarted;
using Notice = agent::AgentNotice;

}  // namespace vorlane::agent::turnlog
