#pragma once

#include "agent/acp/acp_connection.hpp"
#include "agent/acp/message_queue.hpp"
#include "agent/agent_types.hpp"
#include "agent/runtime/delegate_options.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::agent::delegate {

// The static description of the delegated agent.
struct DelegateAgent {
    std::string name;                 // shown in every message that names the agent
    std::string sign_in_hint;         // ends the not-signed-in message
    std::string tool_prefix;          // how the agent prefixes the engine's tools
    std::string vendor_namespace;     // the vendor's key in `_meta` and its notifications' prefix
    std::vector<std::string> events;  // vendor session events the client asks for
    std::string subagent_guidance;    // added to the first prompt when subagents are on
};

// The GitHub Copilot CLI.
const DelegateAgent& copilot_agent();

// What a session is opened with: the model to select (none keeps the agent's own choice), the
// CLI's location (none searches PATH), whether subagents are on.
using runtime::DelegateOptions;

// One model the agent offers: id (never empty), name, description, usage note.
using agent::DelegateModel;

// An open session with the agent. Dropping it drops the connection, which ends the agent.
struct DelegateSession {
    std::string session_id;
    std::string version;  // empty when the agent reported none
    std::vector<DelegateModel> models;
    std::optional<std::string> current_model;
    std::shared_ptr<acp::AcpConnection> connection;
    acp::MessageReceiver incoming;  // what the agent sent that no turn has taken yet
    DelegateAgent agent;
    bool prompted = false;  // the context blocks went out with an earlier prompt
    bool subagents = false;
    bool ended = false;  // must not be used again
    std::uint64_t tool_count = 0;
};

}  // namespace vorlane::agent::delegate
