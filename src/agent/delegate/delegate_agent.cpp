/*
 * Provides the fixed description of the delegated agent, built on the first call and shared by
 * reference afterwards.
 */
#include "agent/delegate/delegate_agent.hpp"

namespace vorlane::agent::delegate {

const DelegateAgent& copilot_agent() {
    // The values are matched to DelegateAgent's fields by position; swapping two string fields
    // there would still compile and mix up these texts.
    static const DelegateAgent agent{
        "GitHub Copilot",
        "Run `copilot login` in a terminal, then send the message again.",
        "vorlane-",
        "github.com/copilot",
        {"subagent.started"},
        "- With the task tool here, set agent_type to general-purpose and mode to sync, and start "
        "the subagents in the same step so that they run together.\n- Do not use the explore "
        "agent type, which does not have the vorlane tools, or background mode.",
    };
    return agent;
}

}  // namespace vorlane::agent::delegate
