/*
 * Carries one tool call of a model reply from its announcement to its outcome. The call races
 * against the turn's stop signal; the winner decides which event goes to the log and which
 * ToolOutcome the caller gets. A finished call is split in two: a shortened text, a table and
 * notes for the operator, and the fuller content for the model.
 */
#include "agent/runtime/tool_step.hpp"

#include <chrono>

#include "agent/agent_texts.hpp"
#include "agent/runtime/engine_tool_call.hpp"
#include "agent/turnlog/result_table.hpp"
#include "async/race.hpp"
#include "core/elapsed.hpp"
#include "core/json_lookup.hpp"

namespace vorlane::agent::runtime {

boost::asio::awaitable<ToolOutcome> run_tool_call(std::uint64_t step, EngineToolSession& session,
                                                  const ToolCall& call, TurnHandle& stop,
                                                  turnlog::TurnLog& sink) {
    auto sql = core::copy_of(core::string_member(call.arguments, "sql"));
    sink.emit(
        ToolCallStarted{call.id, call.name, call.arguments, std::move(sql), std::nullopt, step});

    const auto start = std::chrono::steady_clock::now();
    auto calling = call_engine_tool(session, call.name, call.arguments);
    // Registered before anything is awaited; a signal that came earlier is still seen through the
    // permit kept by TurnHandle.
    auto stopping = stop.register_wait().stopped();
    auto outcome = co_await async::first_of(std::move(calling), std::move(stopping));
    const auto elapsed = core::elapsed_ms_since(start);
    // Index 1 is the stop signal, the second argument of first_of. The call is then abandoned, and
    // its step is closed as an error with the stopped text.
    if (outcome.index() == 1) {
        sink.emit(
            ToolCallFinished{call.id, true, texts::kToolStoppedText, std::nullopt, {}, elapsed});
        co_return ToolStopped{};
    }
    auto& called = std::get<0>(outcome);
    // No ToolCallFinished is emitted on this path; the error goes to the caller alone.
    if (!called)
        co_return ToolFailed{std::move(called.error())};
    auto& result = *called;
    std::optional<ResultTable> table;
    if (result.structured_content)
        table = turnlog::rows_to_table(*result.structured_content);
    sink.emit(ToolCallFinished{call.id, result.is_error, display_text(result.text),
                               std::move(table), result.engine_notes, elapsed});
    co_return ToolFinished{ToolResult{call.id, call.name,
                                      model_content(result.text, result.structured_content),
                                      result.is_error}};
}

}  // namespace vorlane::agent::runtime
