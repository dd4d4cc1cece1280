#pragma once

// The agent's own requests and notifications during a delegated turn: progress becomes the turn's
// events (sent through the turn's sink), permission requests are declined, vendor session events
// feed the subagent registry, and every other request gets "Method not found". Nothing here fails.

#include "agent/acp/acp_types.hpp"
#include "agent/delegate/turn_state.hpp"
#include "agent/turnlog/turn_log.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vorlane::agent::delegate {

// The reply a request needs: the request's id as received and the answer.
struct ReplyToAgent {
    nlohmann::json id;
    acp::AcpReply reply;
};

// Handles one message; a request always gets a reply, a notification never does.
std::optional<ReplyToAgent> handle_agent_message(DelegatedTurnState& state,
                                                 acp::AgentMessage message, turnlog::TurnLog& sink);

// One `session/update` of the turn's session.
void handle_session_update(DelegatedTurnState& state, const nlohmann::json& update,
                           turnlog::TurnLog& sink);

// The name of the subagent an update comes from (registering it when new), or none.
std::optional<std::string> subagent_of_update(DelegatedTurnState& state,
                                              const nlohmann::json& update);

// The subagent's name: the first registration decides it. The thirteenth distinct subagent of a
// turn sets the stop notice.
std::string register_subagent(DelegatedTurnState& state, const std::string& agent_id,
                              const std::optional<std::string>& display_name);

// Reports the end of call `call_id` when the update carries it (status completed or failed).
void agent_tool_result(DelegatedTurnState& state, const std::string& call_id,
                       const nlohmann::json& update, turnlog::TurnLog& sink);

// The strings that `pointer` finds in the elements of the array `value`, joined by line feeds;
// none when `value` is no array or nothing was found.
std::optional<std::string> join_texts_at(const nlohmann::json* value, std::string_view pointer);

}  // namespace vorlane::agent::delegate
