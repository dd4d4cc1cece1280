/*
 * Converts a delegated turn's events and summary into the agent interface's types, narrowing
 * 64-bit counts to 32 bits and turning structured content into a table. to_agent_event visits the
 * event with Converter, which moves the strings out of it and calls the given TableMaker for a
 * finished call.
 */
#include "agent/delegate/agent_events.hpp"

#include <algorithm>
#include <limits>

namespace vorlane::agent::delegate {

namespace {

// Clamps instead of dropping the high bits: 4294967296 becomes 4294967295, where a bare cast would
// give 0.
std::uint32_t count32(std::uint64_t count) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// One overload for each alternative of DelegateEvent and no catch-all, so a new alternative does
// not compile until it is handled here.
struct Converter {
    const TableMaker& table_of;

    AgentEvent operator()(ToolCallStarted&& e) const {
        // The agent:: qualifier matters: inside this namespace a bare ToolCallStarted is the
        // delegate's own type.
        return agent::ToolCallStarted{std::move(e.id),  std::move(e.tool),  std::move(e.arguments),
                                      std::move(e.sql), std::move(e.agent), count32(e.step)};
    }
    AgentEvent operator()(ToolCallFinished&& e) const {
        std::optional<ResultTable> table;
        // Calling an empty std::function throws, so without a TableMaker the result goes out with
        // no table.
        if (e.structured_content && table_of)
            table = table_of(*e.structured_content);
        return agent::ToolCallFinished{std::move(e.id),  e.is_error, std::move(e.text),
                                       std::move(table), {},         e.elapsed_ms};
    }
    AgentEvent operator()(AssistantDelta&& e) const {
        return agent::AssistantDelta{std::move(e.id), std::move(e.text)};
    }
    AgentEvent operator()(Notice&& e) const { return AgentNotice{std::move(e.message)}; }
    AgentEvent operator()(DelegateStarted&& e) const {
        return agent::DelegateStarted{std::move(e.mode),    std::move(e.agent),
                                      std::move(e.version), std::move(e.protocol),
                                      std::move(e.model),   count32(e.tools)};
    }
};

}  // namespace

AgentEvent to_agent_event(DelegateEvent event, const TableMaker& table_of) {
    return std::visit(Converter{table_of}, std::move(event));
}

TurnSummary to_turn_summary(const DelegatedTurnSummary& summary) {
    TurnSummary out;
    out.steps = count32(summary.steps);
    out.tool_calls = count32(summary.tool_calls);
    out.stopped = summary.stopped;
    out.stop = summary.stop;
    out.usage = summary.usage;
    return out;
}

}  // namespace vorlane::agent::delegate
