#include "agent/acp/delegate_texts.hpp"
#include "agent/delegate/agent_messages.hpp"
#include "agent/delegate/json_lookup.hpp"
#include "agent/turnlog/result_table.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"

#include <fmt/format.h>

#include <limits>

namespace vorlane::agent::delegate {

namespace {

using nlohmann::json;

constexpr std::size_t kResultTextChars = 6000;

void tool_call_starts(DelegatedTurnState& state, const json& update, turnlog::TurnLog& sink) {
    const auto call_id = string_member(update, "toolCallId");
    if (!call_id)
        return;
    if (state.open_calls.contains(*call_id)) {
        agent_tool_result(state, *call_id, update, sink);
        return;
    }
    const auto title = string_member(update, "title").value_or(std::string(texts::kUntitledTool));
    const auto* raw_input_member = member(update, "rawInput");
    const json raw_input = raw_input_member == nullptr ? json() : *raw_input_member;
    auto subagent = subagent_of_update(state, update);

    state.open_calls.insert_or_assign(*call_id,
                                      OpenAgentCall{std::chrono::steady_clock::now(), false});
    state.call_order.push_back(*call_id);
    ++state.tool_calls;

    std::string tool;
    json arguments;
    if (member(raw_input, "agent_type") != nullptr) {
        tool = texts::kSubagentTool;
        arguments = {{std::string(texts::kSubagentTaskArgument),
                      string_member(raw_input, "description").value_or(title)}};
    } else {
        const auto& prefix = state.agent.tool_prefix;
        tool = title.starts_with(prefix) ? title.substr(prefix.size()) : title;
        arguments = raw_input;
    }
    auto sql = string_member(arguments, "sql");
    sink.emit(ToolCallStarted{*call_id, std::move(tool), std::move(arguments), std::move(sql),
                              std::move(subagent), state.steps});
    agent_tool_result(state, *call_id, update, sink);
}

void message_chunk(DelegatedTurnState& state, const json& update, turnlog::TurnLog& sink) {
    if (subagent_of_update(state, update))
        return;
    auto text = string_at(update, "/content/text");
    if (!text)
        return;
    if (auto message_id = string_member(update, "messageId")) {
        if (state.message_id != message_id) {
            state.message_id = *message_id;
            ++state.steps;
        }
        sink.emit(AssistantDelta{std::move(*message_id), std::move(*text)});
        return;
    }
    // "Info: " alone is trimmed to "Info:" and counts as empty too.
    std::string_view line = core::trim_white_space(*text);
    if (line.starts_with("Info: ") || line == "Info:")
        line = core::trim_white_space(line.substr(5));
    if (line.empty() || line.starts_with("Disabled tools:"))
        return;
    sink.emit(
        AgentNotice{fmt::format(fmt::runtime(texts::kAgentInfoLine), state.agent.name, line)});
}

std::string result_text(bool failed, const json& update) {
    if (failed) {
        if (auto message = string_at(update, "/rawOutput/message"))
            return *message;
    }
    if (auto joined = join_texts_at(find_at(update, "/rawOutput/contents"), "/text"))
        return *joined;
    if (auto joined = join_texts_at(member(update, "content"), "/content/text"))
        return *joined;
    if (auto content = string_at(update, "/rawOutput/content"))
        return *content;
    return {};
}

}  // namespace

void handle_session_update(DelegatedTurnState& state, const json& update, turnlog::TurnLog& sink) {
    const auto kind = string_member(update, "sessionUpdate");
    if (kind == "tool_call") {
        tool_call_starts(state, update, sink);
    } else if (kind == "tool_call_update") {
        if (auto call_id = string_member(update, "toolCallId"))
            agent_tool_result(state, *call_id, update, sink);
    } else if (kind == "agent_message_chunk") {
        message_chunk(state, update, sink);
    }
}

void agent_tool_result(DelegatedTurnState& state, const std::string& call_id, const json& update,
                       turnlog::TurnLog& sink) {
    const auto status = string_member(update, "status");
    if (status != "completed" && status != "failed")
        return;
    auto call = state.open_calls.find(call_id);
    if (call == state.open_calls.end() || call->second.finished)
        return;
    call->second.finished = true;
    const bool failed = status == "failed";
    const auto* structured = find_at(update, "/rawOutput/structuredContent");
    sink.emit(
        ToolCallFinished{call_id,
                         failed,
                         core::truncate_chars(result_text(failed, update), kResultTextChars),
                         structured == nullptr ? std::nullopt : turnlog::rows_to_table(*structured),
                         {},
                         elapsed_ms_since(call->second.started)});
}

std::optional<std::string> join_texts_at(const json* value, std::string_view pointer) {
    if (value == nullptr || !value->is_array())
        return std::nullopt;
    std::optional<std::string> joined;
    for (const auto& element : *value) {
        auto text = string_at(element, pointer);
        if (!text)
            continue;
        if (joined)
            *joined += '\n' + *text;
        else
            joined = std::move(text);
    }
    return joined;
}

std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point started) {
    const auto now = std::chrono::steady_clock::now();
    if (now < started)
        return 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - started);
    return static_cast<std::uint64_t>(elapsed.count());
}

}  // namespace vorlane::agent::delegate
