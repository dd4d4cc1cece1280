/*
 * Runs one tool call on a borrowed session and sorts its end into a result the turn can go on with
 * or an error that ends it. The call is counted while it runs, the error output written meanwhile
 * is searched for notes, and then the answer is converted. A failure becomes an error result while
 * the session is still open, and an IpcError once it is closed or a line was too long.
 */
#include "agent/runtime/engine_tool_call.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "agent/agent_texts.hpp"

namespace vorlane::agent::runtime {

namespace {

constexpr std::size_t kStoppedTailLines = 8;

// Counts the session's running calls for as long as one call runs, also when it is abandoned.
class CallInFlight {
  public:
    explicit CallInFlight(EngineToolSession& session) : session_(session) {
        // The overlap mark outlasts the second call. With A running, B raises the count from 1 to
        // 2 and sets the mark; when B ends, the count falls to 1 and the mark stays, so A still
        // sees that its lines were mixed with those of B. It is cleared when the count returns to
        // 0.
        if (session_.calls_in_flight.fetch_add(1) != 0)
            session_.calls_overlapped.store(true);
    }
    ~CallInFlight() {
        if (session_.calls_in_flight.fetch_sub(1) == 1)
            session_.calls_overlapped.store(false);
    }
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;

  private:
    EngineToolSession& session_;
};

}  // namespace

boost::asio::awaitable<Result<EngineToolResult, core::IpcError>> call_engine_tool(
    EngineToolSession& session, std::string name, nlohmann::json arguments) {
    CallInFlight in_flight(session);
    // Taken before the request is sent, so that lines from earlier calls stay out of this call's
    // notes.
    const auto start = session.stderr_tail ? session.stderr_tail->next_seq() : 0;
    auto answer = co_await mcp::call_tool(*session.service, std::move(name), std::move(arguments),
                                          session.input_rounds);
    std::vector<std::string> notes;
    // The error output does not tell which call wrote a line, so overlapping calls go without
    // notes rather than show those of another call.
    if (!session.calls_overlapped.load() && session.stderr_tail)
        notes = engine_notes(session.stderr_tail->lines_since(start));

    if (answer) {
        EngineToolResult result;
        result.text = content_text(*answer);
        if (auto structured = answer->find("structuredContent"); structured != answer->end())
            result.structured_content = std::move(*structured);
        const auto is_error = answer->find("isError");
        // A missing isError, or one that is not a boolean, counts as success.
        result.is_error =
            is_error != answer->end() && is_error->is_boolean() && is_error->get<bool>();
        result.engine_notes = std::move(notes);
        co_return result;
    }
    if (answer.error().kind == mcp::McpFailure::Kind::Oversized)
        co_return fail(core::IpcError::agent(texts::kEngineLineTooLong));
    const auto failure = mcp::failure_text(answer.error());
    // With the session still open, the model gets the failure as text and can react to it, so the
    // turn goes on.
    if (!is_closed(session)) {
        co_return EngineToolResult{fmt::format(texts::kToolCallFailed, failure), std::nullopt,
                                   std::move(notes), true};
    }
    // The engine is gone or going: let its error output drain before quoting it.
    if (session.child_guard)
        co_await platform::stop_child(*session.child_guard, std::chrono::seconds(2));
    const auto tail = session.stderr_tail ? session.stderr_tail->last_lines(kStoppedTailLines)
                                          : std::vector<std::string>{};
    co_return fail(
        core::IpcError::agent(fmt::format(texts::kEngineStopped, failure, fmt::join(tail, "\n"))));
}

}  // namespace vorlane::agent::runtime
