/*
 * Translates the agent's session updates into turn log events while keeping the turn's call table,
 * step count and current message up to date. Updates are routed by their `sessionUpdate` kind, and
 * other kinds are ignored. A tool call is entered in the table when it starts and marked finished
 * at its first final status, so one start is followed by at most one finish from here. Both the
 * start path and later updates go through the same finishing function, which depends on the entry
 * already being there.
 */
#include "agent/acp/delegate_texts.hpp"
#include "agent/delegate/agent_messages.hpp"
#include "agent/runtime/tool_result_text.hpp"
#include "agent/turnlog/result_table.hpp"
#include "core/elapsed.hpp"
#include "core/json_lookup.hpp"
#include "core/white_space.hpp"

#include <fmt/format.h>

namespace vorlane::agent::delegate {

namespace {

using nlohmann::json;

void tool_call_starts(DelegatedTurnState& state, const json& update, turnlog::TurnLog& sink) {
    const auto* call_id = core::string_member(update, "toolCallId");
    if (call_id == nullptr)
        return;
    // A second start for a known id opens nothing new and isn't counted again; it can still finish
    // the call if it carries a final status.
    if (state.open_calls.contains(*call_id)) {
        agent_tool_result(state, *call_id, update, sink);
        return;
    }
    const auto* given_title = core::string_member(update, "title");
    const std::string title =
        given_title != nullptr ? *given_title : std::string(texts::kUntitledTool);
    const auto* raw_input_member = core::find_member(update, "rawInput");
    // A missing `rawInput` becomes JSON null, in which the lookups below find no members.
    const json raw_input = raw_input_member == nullptr ? json() : *raw_input_member;
    auto subagent = subagent_of_update(state, update);

    state.open_calls.insert_or_assign(*call_id,
                                      OpenAgentCall{std::chrono::steady_clock::now(), false});
    state.call_order.push_back(*call_id);
    ++state.tool_calls;

    std::string tool;
    json arguments;
    // The presence of `agent_type` in the input marks the call as a subagent start, whatever its
    // title says. The arguments are then reduced to one task text, with the title standing in for
    // a missing description.
    if (core::find_member(raw_input, "agent_type") != nullptr) {
        tool = texts::kSubagentTool;
        const auto* description = core::string_member(raw_input, "description");
        arguments = {{std::string(texts::kSubagentTaskArgument),
                      description != nullptr ? *description : title}};
    } else {
        const auto& prefix = state.agent.tool_prefix;
        // With a prefix of `srv-`, the title `srv-query` is logged as `query`; a title without the
        // prefix is kept whole.
        tool = title.starts_with(prefix) ? title.substr(prefix.size()) : title;
        arguments = raw_input;
    }
    // Copied out before `arguments` is moved into the event, since the lookup returns a pointer
    // into it.
    auto sql = core::copy_of(core::string_member(arguments, "sql"));
    sink.emit(ToolCallStarted{*call_id, std::move(tool), std::move(arguments), std::move(sql),
                              std::move(subagent), state.steps});
    // The starting update may already carry a final status. Handling it after the emit keeps the
    // start ahead of the finish in the log.
    agent_tool_result(state, *call_id, update, sink);
}

void message_chunk(DelegatedTurnState& state, const json& update, turnlog::TurnLog& sink) {
    // Text that belongs to a subagent is dropped, so it neither appears as the assistant's words
    // nor advances the step count.
    if (subagent_of_update(state, update))
        return;
    const auto* text = core::string_at(update, "/content/text");
    if (text == nullptr)
        return;
    if (const auto* message_id = core::string_member(update, "messageId")) {
        // A step begins when the message id changes: chunks with ids a, a, b raise `steps` by two.
        // Going back to an earlier id would count again, because only the latest is remembered.
        if (state.message_id != *message_id) {
            state.message_id = *message_id;
            ++state.steps;
        }
        sink.emit(AssistantDelta{*message_id, *text});
        return;
    }
    // "Info: " alone is trimmed to "Info:" and counts as empty too.
    std::string_view line = core::trim_white_space(*text);
    if (line.starts_with("Info: ") || line == "Info:")
        line = core::trim_white_space(line.substr(5));
    if (line.empty() || line.starts_with("Disabled tools:"))
        return;
    sink.emit(AgentNotice{fmt::format(texts::kAgentInfoLine, state.agent.name, line)});
}

// Tries the sources in order, and the first one present wins even if its text is empty: the error
// message of a failed call, the raw content list, the update's own content, then a single raw
// string.
std::string result_text(bool failed, const json& update) {
    if (failed) {
        if (const auto* message = core::string_at(update, "/rawOutput/message"))
            return *message;
    }
    if (auto joined = join_texts_at(core::find_at(update, "/rawOutput/contents"), "/text"))
        return *joined;
    if (auto joined = join_texts_at(core::find_member(update, "content"), "/content/text"))
        return *joined;
    if (const auto* content = core::string_at(update, "/rawOutput/content"))
        return *content;
    return {};
}

}  // namespace

void handle_session_update(DelegatedTurnState& state, const json& update, turnlog::TurnLog& sink) {
    if (core::is_string_member(update, "sessionUpdate", "tool_call")) {
        tool_call_starts(state, update, sink);
    } else if (core::is_string_member(update, "sessionUpdate", "tool_call_update")) {
        if (const auto* call_id = core::string_member(update, "toolCallId"))
            agent_tool_result(state, *call_id, update, sink);
    } else if (core::is_string_member(update, "sessionUpdate", "agent_message_chunk")) {
        message_chunk(state, update, sink);
    }
}

void agent_tool_result(DelegatedTurnState& state, const std::string& call_id, const json& update,
                       turnlog::TurnLog& sink) {
    const bool failed = core::is_string_member(update, "status", "failed");
    // Progress updates with any other status end here and leave the call open.
    if (!failed && !core::is_string_member(update, "status", "completed"))
        return;
    auto call = state.open_calls.find(call_id);
    // Unknown ids and repeated endings are dropped, including late ones for a call the turn has
    // closed itself.
    if (call == state.open_calls.end() || call->second.finished)
        return;
    call->second.finished = true;
    const auto* structured = core::find_at(update, "/rawOutput/structuredContent");
    sink.emit(
        ToolCallFinished{call_id,
                         failed,
                         runtime::display_text(result_text(failed, update)),
                         structured == nullptr ? std::nullopt : turnlog::rows_to_table(*structured),
                         {},
                         core::elapsed_ms_since(call->second.started)});
}

// Elements without text are skipped and add no blank line: "a", no text, "b" gives "a\nb". Nothing
// is returned when no element has text, which lets the caller try its next source, whereas an
// empty text counts as found.
std::optional<std::string> join_texts_at(const json* value, std::string_view pointer) {
    if (value == nullptr || !value->is_array())
        return std::nullopt;
    std::optional<std::string> joined;
    for (const auto& element : *value) {
        const auto* text = core::string_at(element, pointer);
        if (text == nullptr)
            continue;
        if (joined) {
            *joined += '\n';
            *joined += *text;
        } else {
            joined = *text;
        }
    }
    return joined;
}

}  // namespace vorlane::agent::delegate
