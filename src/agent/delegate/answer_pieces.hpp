#pragma once

// Pieces of the assistant's answer that wait together, joined into one piece: an agent that writes
// faster than the turn takes its messages reaches the page in a few large pieces instead of
// thousands of words, with the same text in the same order.

#include "agent/acp/message_queue.hpp"
#include "agent/delegate/turn_state.hpp"

namespace vorlane::agent::delegate {

// Appends to `message`, when it is a piece of the answer, the text of every piece of the same
// message that waits right behind it on `incoming`, taking those off the queue. A piece is an
// agent_message_chunk update of the turn's session with a message id and text, written by the
// agent itself (no "_meta"); anything else stops the joining and stays queued.
void join_waiting_pieces(const DelegatedTurnState& state, acp::AgentMessage& message,
                         acp::MessageReceiver& incoming);

}  // namespace vorlane::agent::delegate
