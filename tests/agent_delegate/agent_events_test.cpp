/*
 * Tests the conversion of delegated agent events and turn summaries into the agent namespace's own
 * types. A callback supplied by the caller builds the result table from a finished call's JSON
 * content, while the other values checked here must come through unchanged.
 */
#include "agent/delegate/agent_events.hpp"

#include <gtest/gtest.h>

namespace vorlane::agent::delegate {
namespace {

using nlohmann::json;

TEST(AgentEvents, FinishedCallsGetTheirTableAndSummariesKeepTheirStop) {
    // Counts the callback's runs. Three conversions below receive it, but only c1 has content, so
    // the count must end at 1: the failed c2 and the started call have nothing to build a table
    // from.
    int tables = 0;
    const TableMaker table_of = [&](const json& content) -> std::optional<ResultTable> {
        ++tables;
        return ResultTable{{"n"}, {{content["rows"][0]["n"].dump()}}, 1, false};
    };
    auto with = to_agent_event(
        ToolCallFinished{"c1", false, "1 row", json{{"rows", {{{"n", 1}}}}}, 12}, table_of);
    const auto& finished = std::get<agent::ToolCallFinished>(with);
    ASSERT_TRUE(finished.table);
    EXPECT_EQ(finished.table->rows[0][0], "1");
    EXPECT_EQ(finished.elapsed_ms, 12u);
    EXPECT_TRUE(finished.engine_notes.empty());

    auto without = to_agent_event(ToolCallFinished{"c2", true, "x", std::nullopt, 0}, table_of);
    EXPECT_FALSE(std::get<agent::ToolCallFinished>(without).table);
    EXPECT_EQ(tables, 1);

    auto started = to_agent_event(
        ToolCallStarted{"c1", "query", json::object(), "SELECT 1", "subagent 1", 3}, table_of);
    EXPECT_EQ(std::get<agent::ToolCallStarted>(started).step, 3u);
    EXPECT_EQ(std::get<agent::ToolCallStarted>(started).agent, "subagent 1");

    DelegatedTurnSummary summary;
    summary.stop = {backends::StopReason::Kind::Refused, "The model declined to answer."};
    summary.usage.output_tokens = 7;
    summary.steps = 2;
    summary.stopped = true;
    const auto turn = to_turn_summary(summary);
    EXPECT_EQ(turn.stop.kind, backends::StopReason::Kind::Refused);
    EXPECT_EQ(turn.stop.detail, "The model declined to answer.");
    EXPECT_EQ(turn.usage.output_tokens, 7u);
    // Only the output count was set, so the input count must stay unset instead of turning into 0,
    // which would read as a measured value.
    EXPECT_FALSE(turn.usage.input_tokens);
    EXPECT_EQ(turn.steps, 2u);
    EXPECT_TRUE(turn.stopped);
}

}  // namespace
}  // namespace vorlane::agent::delegate
