/*
 * Handles what the agent sends while a turn runs. handle_agent_message separates requests, which
 * produce a reply for the caller to send, from notifications, which update the DelegatedTurnState
 * or are passed on with the sink. Vendor events and subagent_of_update both name subagents through
 * register_subagent, so an agent id has one name whichever of them sees it first. Both places that
 * set state.stop_notice leave an earlier one alone, so the first reason to stop is the one kept.
 */
#include "agent/delegate/agent_messages.hpp"

#include "agent/acp/delegate_texts.hpp"
#include "core/json_lookup.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"

#include <fmt/format.h>

namespace vorlane::agent::delegate {

namespace {

using nlohmann::json;

// Bounds the notice, since the title is the agent's own text and may have any length.
constexpr std::size_t kPermissionTitleChars = 200;

// The outcome that declines a permission request: the first reject_once option, else cancelled.
json declining_outcome(const json& params) {
    const json cancelled = {{"outcome", "cancelled"}};
    const auto* options = core::find_member(params, "options");
    if (options == nullptr || !options->is_array())
        return cancelled;
    for (const auto& option : *options) {
        if (!core::is_string_member(option, "kind", "reject_once"))
            continue;
        const auto* id = core::find_member(option, "optionId");
        // An option can only be selected by its id, so a reject_once option without one ends the
        // search as cancelled; later options are not tried.
        if (id == nullptr)
            return cancelled;
        return {{"optionId", *id}, {"outcome", "selected"}};
    }
    return cancelled;
}

ReplyToAgent decline_permission(const DelegatedTurnState& state, json id, const json& params,
                                turnlog::TurnLog& sink) {
    const auto* given = core::string_at(params, "/toolCall/title");
    const auto title = core::truncate_chars(
        given != nullptr ? std::string_view(*given) : texts::kUnnamedTool, kPermissionTitleChars);
    sink.emit(AgentNotice{fmt::format(texts::kPermissionDeclined, state.agent.name, title)});
    // The braces build a nested object, for example
    // {"outcome":{"optionId":"r1","outcome":"selected"}}. The request's id is returned unchanged
    // so that the agent can match the reply.
    return {std::move(id),
            acp::AcpReply{acp::AcpReply::Result{{{"outcome", declining_outcome(params)}}}}};
}

bool is_for_this_session(const DelegatedTurnState& state, const json& params) {
    return core::is_string_member(params, "sessionId", state.session_id);
}

void handle_session_event(DelegatedTurnState& state, const json& params) {
    if (!is_for_this_session(state, params) ||
        !core::is_string_member(params, "type", "subagent.started"))
        return;
    const auto* agent_id = core::string_member(params, "agentId");
    if (agent_id == nullptr)
        return;
    // Registration comes before the parent check, so a nested subagent has a name as well.
    register_subagent(state, *agent_id,
                      core::copy_of(core::string_at(params, "/data/agentDisplayName")));
    // A missing or null parentId means that no other subagent started this one.
    const auto* parent = core::find_at(params, "/data/parentId");
    if (parent != nullptr && !parent->is_null() && !state.stop_notice)
        state.stop_notice = fmt::format(texts::kNestedSubagent, state.agent.name);
}

}  // namespace

std::optional<ReplyToAgent> handle_agent_message(DelegatedTurnState& state,
                                                 acp::AgentMessage message,
                                                 turnlog::TurnLog& sink) {
    if (auto* request = std::get_if<acp::AgentRequest>(&message)) {
        if (request->method == "session/request_permission")
            return decline_permission(state, std::move(request->id), request->params, sink);
        // Unknown requests are answered too, because a JSON-RPC caller expects a response to each
        // request.
        return ReplyToAgent{std::move(request->id),
                            acp::AcpReply{acp::AcpReply::Error{
                                jsonrpc::kMethodNotFound, std::string(texts::kMethodNotFound)}}};
    }
    // std::get throws when the message holds another type, so a further alternative of
    // AgentMessage would need its own branch above.
    auto& notification = std::get<acp::AgentNotification>(message);
    if (notification.method == "session/update") {
        const auto* update = core::find_member(notification.params, "update");
        if (is_for_this_session(state, notification.params) && update != nullptr)
            handle_session_update(state, *update, sink);
    } else if (notification.method == state.agent.vendor_namespace + "/sessionEvent") {
        // For the agent that copilot_agent() describes, the method is
        // github.com/copilot/sessionEvent.
        handle_session_event(state, notification.params);
    }
    return std::nullopt;
}

std::string register_subagent(DelegatedTurnState& state, const std::string& agent_id,
                              const std::optional<std::string>& display_name) {
    // A known id keeps its name even if a display name arrives later: when an update comes in
    // before subagent.started, the numbered name stays for the turn.
    if (auto found = state.subagents.find(agent_id); found != state.subagents.end())
        return found->second;
    std::string name;
    if (display_name) {
        const auto trimmed = core::trim_white_space(*display_name);
        if (!trimmed.empty())
            name = core::truncate_chars(trimmed, 40);
    }
    // Reached when the display name is absent or blank. The number counts all registered
    // subagents, so after two others this one is 3, even if those two had display names.
    if (name.empty())
        name = fmt::format(texts::kSubagentName, state.subagents.size() + 1);
    state.subagents.emplace(agent_id, name);
    // Checked after the insertion, so the subagent that exceeds the limit is still registered and
    // its name returned.
    if (state.subagents.size() > kSubagentLimit && !state.stop_notice)
        state.stop_notice = fmt::format(texts::kTooManySubagents, state.agent.name, kSubagentLimit);
    return name;
}

std::optional<std::string> subagent_of_update(DelegatedTurnState& state, const json& update) {
    const auto* meta = core::find_member(update, "_meta");
    const auto* vendor =
        meta == nullptr ? nullptr : core::find_member(*meta, state.agent.vendor_namespace);
    const auto* agent_id = vendor == nullptr ? nullptr : core::string_member(*vendor, "agentId");
    // Without an agentId under the vendor's key the update is not attributed to a subagent, and
    // nothing is registered.
    if (agent_id == nullptr)
        return std::nullopt;
    return register_subagent(state, *agent_id, std::nullopt);
}

}  // namespace vorlane::agent::delegate
