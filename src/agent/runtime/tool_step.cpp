#include "agent/runtime/tool_step.hpp"

#include <chrono>

#include <fmt/format.h>

#include "agent/agent_texts.hpp"
#include "agent/runtime/engine_tool_call.hpp"
#include "agent/turnlog/result_table.hpp"
#include "async/race.hpp"
#include "core/json_write.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"

namespace vorlane::agent::runtime {

namespace {

using turnlog::ToolCallFinished;
using turnlog::ToolCallStarted;

// Characters (Unicode scalar values) in a UTF-8 text; stray bytes count one each.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char byte : text)
        if ((byte & 0xC0) != 0x80)
            ++count;
    return count;
}

// The byte length of the first `n` characters.
std::size_t byte_length(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == n)
                return i;
            ++seen;
        }
    }
    return text.size();
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
    const auto now = std::chrono::steady_clock::now();
    if (now < start)
        return 0;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

}  // namespace

std::string model_content(const std::string& text,
                          const std::optional<nlohmann::json>& structured) {
    std::string content;
    if (!core::is_blank(text))
        content = text;
    else if (!structured)
        content = texts::kNoOutput;
    else
        content = core::to_compact_json(*structured);
    const auto length = char_count(content);
    if (length > kModelTextLimit) {
        content.resize(byte_length(content, kModelTextLimit));
        content += fmt::format(fmt::runtime(texts::kOutputCut), length - kModelTextLimit);
    }
    return content;
}

boost::asio::awaitable<ToolOutcome> run_tool_call(std::uint64_t step, EngineToolSession& session,
                                                  const ToolCall& call, TurnHandle& stop,
                                                  turnlog::TurnLog& sink) {
    std::optional<std::string> sql;
    if (auto given = call.arguments.find("sql");
        given != call.arguments.end() && given->is_string())
        sql = given->get<std::string>();
    sink.emit(ToolCallStarted{call.id, call.name, call.arguments, sql, std::nullopt, step});

    const auto start = std::chrono::steady_clock::now();
    auto outcome = co_await async::first_of(call_engine_tool(session, call.name, call.arguments),
                                            stop.stopped());
    const auto elapsed = elapsed_ms(start);
    if (outcome.index() == 1) {
        sink.emit(
            ToolCallFinished{call.id, true, texts::kToolStoppedText, std::nullopt, {}, elapsed});
        co_return ToolStopped{};
    }
    auto& called = std::get<0>(outcome);
    if (!called)
        co_return ToolFailed{std::move(called.error())};
    auto& result = *called;
    std::optional<turnlog::ResultTable> table;
    if (result.structured_content)
        table = turnlog::rows_to_table(*result.structured_content);
    sink.emit(ToolCallFinished{call.id, result.is_error,
                               core::truncate_chars(result.text, kDisplayTextLimit),
                               std::move(table), result.engine_notes, elapsed});
    co_return ToolFinished{ToolResult{call.id, call.name,
                                      model_content(result.text, result.structured_content),
                                      result.is_error}};
}

}  // namespace vorlane::agent::runtime
