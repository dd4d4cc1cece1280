#pragma once

#include "agent/agent_types.hpp"

namespace vorlane::agent::runtime {

// The result of one chat turn, on either path, as the command layer receives it.
using agent::TurnSummary;
using backends::StopReason;
using backends::TokenUsage;

}  // namespace vorlane::agent::runtime
