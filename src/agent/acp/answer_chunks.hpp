#pragma once

// Chunks of the assistant's answer that wait together, joined into one chunk: an agent that writes
// faster than its messages are taken reaches the page in a few large chunks instead of thousands
// of words, with the same text in the same order.

#include "agent/acp/acp_types.hpp"

namespace vorlane::agent::acp {

// When `earlier` and `later` are chunks of the same answer message, appends the text of `later`
// to `earlier` and says so. A chunk is an agent_message_chunk `session/update` notification with a
// string session id, message id and text, written by the agent itself (no "_meta"); both must
// name the same session and message. Anything else is left alone.
bool join_chunk(AgentMessage& earlier, const AgentMessage& later);

}  // namespace vorlane::agent::acp
