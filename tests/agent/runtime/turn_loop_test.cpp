// The turn loop with a scripted model against the engine double's MCP-server mode.
#include "../support/runtime_fixture.hpp"

#include "agent/runtime/system_prompt.hpp"

namespace vorlane::agent::testing {
namespace {

using core::SafetyMode;

// The prefix `SELECT 'slow` leaves its quote open, so one entry serves both `'slow a'` and `'slow
// b'`. The sleeps are long enough for overlap, or its absence, to show in the millisecond stamps
// the first test compares.
const char* kSlowReads = R"({"statements":[
  {"sql_prefix":"SELECT 'slow","steps":[{"sleep_ms":800},{"columns":["v"]},{"row":["1"]}]},
  {"sql_prefix":"UPDATE slow","steps":[{"sleep_ms":300},{"complete":"UPDATE 1"}]}]})";

// What the engine wrote to its audit files, one JSON object per call.
std::vector<nlohmann::json> audited(const std::filesystem::path& folder) {
    // Lines keep their order within a file, but `directory_iterator` promises no order between
    // files. An entry that isn't valid JSON makes `parse` throw, which fails the test.
    std::vector<nlohmann::json> lines;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path());
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// A wrong index throws from `at`, and an index of another kind of message throws from `std::get`.
// The reference points into `history`, so pass a named vector that outlives it; tests copy the
// conversation into a local first.
const backends::ToolResultsMessage& results_at(const std::vector<backends::ChatMessage>& history,
                                               std::size_t index) {
    return std::get<backends::ToolResultsMessage>(history.at(index));
}

TEST_F(RuntimeTest, ReadOnlyCallsRunTogetherAndDestructiveOnesAlone) {
    begin(kSlowReads);
    // The four calls form three groups: a and b together, then c, then d. Neighbouring mutations
    // are not merged, though c and d stand side by side.
    backend->reply("Looking.", {call("a", "run_select_query", "SELECT 'slow a'"),
                                call("b", "run_select_query", "SELECT 'slow b'"),
                                call("c", "run_mutation_query", "UPDATE slow SET x = 1"),
                                call("d", "run_mutation_query", "UPDATE slow SET x = 2")});
    backend->reply("Done.");
    EventRecorder events;
    auto summary = turn(events, "go");
    ASSERT_TRUE(summary) << core::error_text(summary.error());
    // A step is one model reply: the one with the calls and "Done." make 2, however many calls a
    // reply holds.
    EXPECT_EQ(summary->steps, 2u);
    EXPECT_EQ(summary->tool_calls, 4u);

    // Keyed by the id's JSON text, so iteration follows text order, where "10" comes before "9".
    // That equals sending order while the ids have the same number of digits. Log lines without
    // `tool` are left out.
    std::map<std::string, nlohmann::json> logged;
    for (auto& line : calls_logged())
        if (line.contains("tool"))
            logged[line["id"].dump()] = line;
    ASSERT_EQ(logged.size(), 4u);
    // Takes the entry at that place in key order. `std::next` doesn't check for the end, so the
    // size assertion above has to come first.
    auto span = [&](int index) {
        auto& line = std::next(logged.begin(), index)->second;
        return std::pair(line["start_ms"].get<std::int64_t>(), line["end_ms"].get<std::int64_t>());
    };
    // Request ids rise in sending order: a and b first, then c, then d.
    auto [a_start, a_end] = span(0);
    auto [b_start, b_end] = span(1);
    auto [c_start, c_end] = span(2);
    auto [d_start, d_end] = span(3);
    // Two spans overlap when each starts before the other ends. With a at 0–800 and b at 5–805
    // both checks hold; run back to back, b would start at 800 and `b_start < a_end` would fail.
    EXPECT_LT(a_start, b_end);
    EXPECT_LT(b_start, a_end);
    // c has to wait for the slower of the two reads, hence the maximum. Equality is allowed
    // because one call may end and the next start within the same millisecond.
    EXPECT_GE(c_start, std::max(a_end, b_end));
    EXPECT_GE(d_start, c_end);

    // Both reads are announced before either finishes, while each mutation finishes before the
    // next is announced. Event names carry no ids, so the list holds whichever read ends first.
    EXPECT_EQ(events.names(),
              (std::vector<std::string>{"sessionStarted", "assistantText", "toolCallStarted",
                                        "toolCallStarted", "toolCallFinished", "toolCallFinished",
                                        "toolCallStarted", "toolCallFinished", "toolCallStarted",
                                        "toolCallFinished", "assistantText"}));
    auto history = this->history();
    // User, Assistant with the calls, one message with the results, final Assistant. All three
    // groups share that one results message, at index 2.
    ASSERT_EQ(history.size(), 4u);
    const auto& results = results_at(history, 2).results;
    ASSERT_EQ(results.size(), 4u);
    // Results stand in the order the reply listed its calls.
    EXPECT_EQ(results[0].call_id, "a");
    EXPECT_EQ(results[0].content, R"([{"v":"1"}])");
    EXPECT_EQ(results[2].content, "UPDATE 1");
    EXPECT_EQ(results[3].call_id, "d");
    auto finished = events.all<ToolCallFinished>();
    // Either read may have finished first; both return the column `v`, so the check doesn't depend
    // on which. The assertion guards the dereference below.
    ASSERT_TRUE(finished[0].table);
    EXPECT_EQ(finished[0].table->columns, std::vector<std::string>{"v"});
}

TEST_F(RuntimeTest, TheSessionIsReusedUntilTheModeChangesAndThePromptHoldsTheGuidance) {
    begin(R"({"mcp":{"instructions":"Read errors carefully."}})");
    // This single scripted reply answers all three turns.
    backend->reply("Hi.");
    EventRecorder first, second, third;
    ASSERT_TRUE(turn(first, "one", SafetyMode::Safe));
    ASSERT_TRUE(turn(second, "two", SafetyMode::Safe));
    ASSERT_TRUE(turn(third, "three", SafetyMode::ReadOnly));
    EXPECT_EQ(first.names().front(), "sessionStarted");
    // The same mode keeps the session, so no second `sessionStarted` appears. The third turn
    // changes the mode and gets exactly one.
    EXPECT_EQ(second.names(), std::vector<std::string>{"assistantText"});
    auto started = third.all<SessionStarted>();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].mode, "read_only");
    EXPECT_EQ(started[0].tools, 11u);
    EXPECT_EQ(started[0].protocol_version, "2025-11-25");
    EXPECT_EQ(backend->systems[0], runtime::system_prompt("Read errors carefully."));
    // The equality above would follow any change in `system_prompt`, as both sides would change.
    // This line pins the layout itself: the intro, a blank line, then the engine's instructions at
    // the very end.
    EXPECT_TRUE(backend->systems[0].ends_with(std::string(runtime::kGuidanceIntro) +
                                              "\n\nRead errors carefully."));
    // The conversation goes on: User, Assistant per turn.
    EXPECT_EQ(backend->message_counts, (std::vector<std::size_t>{1, 3, 5}));
}

TEST_F(RuntimeTest, ApprovalsAreAcceptedDeclinedOrCancelledByStop) {
    begin(R"({"statements":[{"sql_prefix":"DELETE","steps":[{"complete":"DELETE 2"}]}]})");
    // `name` is both the user's message and the label on failures. `content` is the tool result
    // recorded in the conversation, not the text shown in the event.
    struct Case {
        const char* name;
        std::optional<runtime::ApprovalDecision> decision;  // none: stop the turn
        std::string content;
        bool stopped;
        std::string engine_heard;  // the decision as the engine audits the answer it received
    };
    // The stop case has to stay third. Each round uses two approval ids, one in the turn and one
    // after it, so the turns ask under 1, 3 and 5, and the last check of the test looks up
    // `approval-5`.
    const Case cases[] = {
        {"accept", runtime::ApprovalDecision::Accept, "DELETE 2", false, "needs_approval_accepted"},
        {"decline", runtime::ApprovalDecision::Decline,
         "The operator declined this statement. It was not run.", false, "needs_approval_declined"},
        {"stop", std::nullopt,
         "The operator stopped this turn before this tool finished. It may still have taken "
         "effect.",
         true, "needs_approval_cancelled"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        backend->reply("", {call("x", "run_mutation_query", "DELETE FROM aws.ec2.volumes")});
        backend->reply("ok");
        EventRecorder events;
        // Written by the detached thread and read by the test's own thread, hence atomic. It
        // becomes true only if the approval or the stop was accepted.
        std::atomic<bool> answered{false};
        events.on_event([&](const AgentEvent& event) {
            const auto* asked = std::get_if<ApprovalRequested>(&event);
            if (!asked)
                return;
            EXPECT_EQ(asked->request.tool, "run_mutation_query");
            EXPECT_EQ(asked->request.query_class, "delete");
            EXPECT_EQ(asked->request.sql, "DELETE FROM aws.ec2.volumes");
            // From elsewhere, as agent_approve and agent_stop are: the sink runs under the
            // approval publisher's lock.
            std::thread([&, id = asked->request.id] {
                // `id` is the thread's own copy, as the event need not outlive the callback. `c`
                // and `answered` are references to this round's locals.
                if (c.decision)
                    answered = assistant->approval_state()->resolve_approval(id, *c.decision);
                else
                    answered = assistant->stop_turn();
            }).detach();
        });
        auto summary = turn(events, c.name, SafetyMode::Safe);
        ASSERT_TRUE(summary) << c.name;
        // Besides checking the answer, this holds the round open until the thread has made its
        // last use of `c` and `answered`, which it holds by reference.
        EXPECT_TRUE(eventually([&] { return answered.load(); })) << c.name;
        EXPECT_EQ(summary->stopped, c.stopped) << c.name;
        auto history = this->history();
        // Counted from the end because the conversation grows with each round. In all three cases
        // the results are followed by one closing message, so they are last but one.
        const auto& results = results_at(history, history.size() - 2).results;
        EXPECT_EQ(results.at(0).content, c.content) << c.name;
        if (c.stopped) {
            // The event and the conversation word a stop differently: this text goes to the event
            // sink, the one in `content` to the conversation.
            auto finished = events.all<ToolCallFinished>();
            EXPECT_EQ(finished.at(0).text,
                      "Stopped. The engine cannot cancel a statement, so it may still complete.");
        }
        // The audit folder gains one entry per round, so round `i` waits for `i + 1`, for example
        // 3 in the stop case. Even a declined or cancelled statement is audited.
        ASSERT_TRUE(eventually([&] { return audited(*engine->audit_dir()).size() == i + 1; }))
            << c.name;
        EXPECT_EQ(audited(*engine->audit_dir()).back()["decision"], c.engine_heard) << c.name;

        // The turn has ended: nothing can stop it, and a question asked now is shown to nobody
        // and declined at once.
        EXPECT_FALSE(assistant->stop_turn()) << c.name;
        const auto shown_before = events.events().size();
        // This handler would run only if the question were shown after all, and it would then
        // cancel what is pending. The unchanged event count below proves that it wasn't.
        events.on_event(
            [&](const AgentEvent&) { assistant->approval_state()->cancel_pending_approvals(); });
        EXPECT_EQ(run(runtime, assistant->approval_state()->request_approval(
                                   "Approve run_mutation_query (delete)?\nSQL: DELETE FROM t")),
                  runtime::ApprovalDecision::Decline)
            << c.name;
        EXPECT_EQ(events.events().size(), shown_before) << c.name;
    }
    // Ids count on across turns (each turn and the question after it took one); the cancelled
    // question answers false afterwards.
    EXPECT_FALSE(assistant->approval_state()->resolve_approval("approval-5",
                                                               runtime::ApprovalDecision::Accept));
}

TEST_F(RuntimeTest, AnApprovalAskedInsideTheCallsAnswerIsAnsweredAndAudited) {
    begin(R"({"mcp":{"approval":"input_required"},
              "statements":[{"sql_prefix":"DELETE","steps":[{"complete":"DELETE 2"}]}]})");
    backend->reply("", {call("x", "run_mutation_query", "DELETE FROM aws.ec2.volumes")});
    backend->reply("ok");
    EventRecorder events;
    events.on_event([&](const AgentEvent& event) {
        if (const auto* asked = std::get_if<ApprovalRequested>(&event))
            std::thread([&, id = asked->request.id] {
                assistant->approval_state()->resolve_approval(id,
                                                              runtime::ApprovalDecision::Accept);
            }).detach();
    });
    ASSERT_TRUE(turn(events, "go", SafetyMode::Safe));
    // One call leads to one question, and below to one audit entry: answering doesn't bring a
    // second question or a second run.
    EXPECT_EQ(events.all<ApprovalRequested>().size(), 1u);
    auto history = this->history();
    EXPECT_EQ(results_at(history, 2).results.at(0).content, "DELETE 2");

    const auto audit = audited(*engine->audit_dir());
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["decision"], "needs_approval_accepted");
    EXPECT_EQ(audit[0]["query_class"], "delete");
}

TEST_F(RuntimeTest, ABlankReplyWithCallsShowsNoTextButKeepsItInTheConversation) {
    begin();
    // Space, line feed, no-break space and ideographic space. The last two lie outside ASCII, so
    // an ASCII-only whitespace test would take this reply for visible text.
    const std::string blank = " \n\u00a0\u3000";
    backend->reply(blank, {call("a", "run_select_query", "SELECT 1"),
                           call("b", "run_select_query", "SELECT 2")});
    backend->reply("Done.");
    EventRecorder events;
    ASSERT_TRUE(turn(events, "go"));
    EXPECT_EQ(events.names(),
              (std::vector<std::string>{"sessionStarted", "toolCallStarted", "toolCallStarted",
                                        "toolCallFinished", "toolCallFinished", "assistantText"}));
    EXPECT_EQ(events.all<AssistantText>().at(0).text, "Done.");
    const auto history = this->history();
    ASSERT_EQ(history.size(), 4u);
    const auto& asked = std::get<backends::AssistantMessage>(history[1]);
    // The text is kept exactly as the model sent it, not trimmed or replaced by an empty string.
    EXPECT_EQ(asked.text, blank);
    ASSERT_EQ(asked.tool_calls.size(), 2u);
    EXPECT_EQ(asked.tool_calls[1].id, "b");
}

TEST_F(RuntimeTest, TheFortiethReplyEndsTheTurnAfterItsCalls) {
    begin();
    // The same reply comes back for every request, so the model never gives a final answer and
    // only the limit can end the turn.
    backend->reply("", {call("q", "run_select_query", "SELECT 1")});
    EventRecorder events;
    auto summary = turn(events, "loop");
    ASSERT_TRUE(summary);
    EXPECT_EQ(backend->requests.load(), 40);
    EXPECT_EQ(summary->steps, 40u);
    EXPECT_EQ(summary->tool_calls, 40u);
    // `stopped` stands for a stop signal alone; the step limit is told by the stop reason and the
    // notice.
    EXPECT_FALSE(summary->stopped);
    EXPECT_EQ(summary->stop, (StopReason{StopReason::Kind::Other, "step limit"}));
    auto notices = events.all<AgentNotice>();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message,
              "Stopped after 40 steps without a final answer. Ask again to continue.");
    EXPECT_EQ(events.names().back(), "notice");
    // One User message plus 40 pairs of a reply and its results: 1 + 40 × 2 = 81. The fortieth
    // reply's call is still answered, and the notice isn't part of the conversation.
    EXPECT_EQ(history().size(), 81u);
}

TEST_F(RuntimeTest, StopDuringAModelRequestEndsTheTurnAtOnce) {
    begin();
    backend->hang();
    EventRecorder events;
    auto running = start_turn(events, "wait");
    // Waiting for the request makes sure the stop meets the model wait and not the opening of the
    // session.
    ASSERT_TRUE(eventually([&] { return backend->requests.load() == 1; }));
    EXPECT_TRUE(assistant->stop_turn());
    auto summary = running.get();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->stopped);
    // No reply arrived, so no step counts and the stop reason keeps its default value.
    EXPECT_EQ(summary->steps, 0u);
    EXPECT_EQ(summary->stop, StopReason{});
    auto history = this->history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(std::get<backends::AssistantMessage>(history[1]).text,
              "[The operator stopped this turn.]");
    EXPECT_FALSE(assistant->stop_turn());
}

TEST_F(RuntimeTest, StopDuringAToolCallCancelsItAtTheEngine) {
    begin(R"({"statements":[{"sql":"SELECT hang","steps":[{"hang":true}]}]})");
    backend->reply("", {call("h", "run_select_query", "SELECT hang"),
                        call("w", "run_mutation_query", "UPDATE x SET y = 1")});
    EventRecorder events;
    events.on_event([&](const AgentEvent& event) {
        if (std::holds_alternative<ToolCallStarted>(event))
            std::thread([this] {
                // The event announces the call before it has to have reached the engine; the pause
                // gives it time to get there, so that there is something to cancel.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                assistant->stop_turn();
            }).detach();
    });
    auto summary = turn(events, "stop it");
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->stopped);
    EXPECT_EQ(summary->tool_calls, 1u);      // the second group never ran
    EXPECT_EQ(backend->requests.load(), 1);  // and the model was not asked again
    auto history = this->history();
    const auto& results = results_at(history, 2).results;
    // The call that never ran still gets a result, so each call in the reply has an answer.
    EXPECT_EQ(results[1].content, "The operator stopped this turn before this tool ran.");
    // The engine logs the cancellation on its own time, possibly after the turn has returned, so
    // the log is polled.
    EXPECT_TRUE(eventually([&] {
        for (auto& line : calls_logged())
            if (line.contains("cancelled"))
                return true;
        return false;
    }));
}

TEST_F(RuntimeTest, AResetWaitsForTheRunningTurnAndANewTurnMeanwhileIsBusy) {
    begin();
    // Gives the reset a conversation and an open engine session to clear. It also uses the first
    // model request, which is why the wait below looks for 2.
    backend->reply("first");
    EventRecorder warm;
    ASSERT_TRUE(turn(warm, "warm up"));
    // Keeps the request open until `release()`, even after the reset has signalled the turn. That
    // leaves a stretch in which the turn still runs and the reset waits.
    backend->stubborn();
    EventRecorder events;
    auto running = start_turn(events, "slow");
    ASSERT_TRUE(eventually([&] { return backend->requests.load() == 2; }));
    auto reset = testing::start(runtime, rt::reset_runtime(*assistant));
    // The reset has to be queued on the turn lock before the next message is tried, or that
    // message might not meet both at once.
    ASSERT_TRUE(eventually([&] { return assistant->turn_lock_waiters() == 1; }));
    EventRecorder refused;
    auto busy = turn(refused, "meanwhile");
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(),
              core::IpcError::agent("The assistant is still working on the previous message."));
    // The refused turn fails at once instead of queueing, and leaves no trace in its sink.
    EXPECT_TRUE(refused.events().empty());
    EXPECT_FALSE(reset.done());
    backend->release();
    auto summary = running.get();
    ASSERT_TRUE(summary);
    // Nothing here calls `stop_turn`; the signal came from the reset.
    EXPECT_TRUE(summary->stopped);
    reset.get();
    EXPECT_TRUE(history().empty());
    // The conversation is reached through its lock. Taking it works here because the turn and the
    // reset have both finished. With no session left, a following turn has to open one.
    auto lock = assistant->try_lock_conversation();
    EXPECT_FALSE(assistant->conversation(*lock).engine_session);
}

TEST_F(RuntimeTest, TheEngineDyingMidCallFailsTheTurnAndTheNextTurnOpensAnew) {
    // The sleep lets the quick read beside it finish before the engine exits, so the turn ends
    // with one finished, one failed and one unstarted call.
    nlohmann::json steps = nlohmann::json::array({{{"sleep_ms", 300}}});
    for (int line = 1; line <= 12; ++line)
        steps.push_back({{"stderr", "failing " + std::to_string(line)}});
    steps.push_back({{"exit", 3}});
    // The extra braces make `statements` an array with one object; with one pair fewer, nlohmann
    // would read the pairs as a single object.
    begin(nlohmann::json{{"statements", {{{"sql", "SELECT die"}, {"steps", steps}}}}}.dump());
    backend->reply("", {call("r", "run_select_query", "SELECT 1 AS one"),
                        call("d", "run_select_query", "SELECT die"),
                        call("w", "run_mutation_query", "UPDATE x SET y = 1")});
    EventRecorder events;
    auto failed = turn(events, "die");
    ASSERT_FALSE(failed);
    // The engine's last eight lines of error output.
    EXPECT_EQ(failed.error(),
              core::IpcError::agent("The engine's MCP server stopped: Transport closed\nfailing "
                                    "5\nfailing 6\nfailing 7\nfailing 8\nfailing 9\nfailing "
                                    "10\nfailing 11\nfailing 12"));
    // The failed call has no toolCallFinished; the call that never ran has no event at all.
    auto finished = events.all<ToolCallFinished>();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].id, "r");
    EXPECT_EQ(events.all<ToolCallStarted>().size(), 2u);

    // Every call of the reply is answered, so the next request is one the model APIs accept: the
    // finished call with its result, the failed one and the one that never ran with the failure.
    auto history = this->history();
    // User, Assistant and results, with no closing message: unlike a stop, a failure adds none.
    ASSERT_EQ(history.size(), 3u);
    const auto& results = results_at(history, 2).results;
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0],
              (backends::ToolResult{"r", "run_select_query", R"([{"one":"1"}])", false}));
    for (const auto& result : {results[1], results[2]}) {
        EXPECT_EQ(result.content, failed.error().text()) << result.call_id;
        EXPECT_TRUE(result.is_error) << result.call_id;
    }
    EXPECT_EQ(results[2].call_id, "w");

    backend->reply("back");
    EventRecorder next;
    ASSERT_TRUE(turn(next, "again"));
    EXPECT_EQ(next.names().front(), "sessionStarted");
    // The three messages kept from the failed turn plus the new User message. The conversation
    // outlives the engine process; only the session is opened anew.
    EXPECT_EQ(backend->message_counts.back(), 4u);
}

TEST_F(RuntimeTest, AFailedFirstRequestLeavesTheConversationAsBefore) {
    begin();
    backend->reply("one");
    EventRecorder events;
    ASSERT_TRUE(turn(events, "first"));
    backend->fail_with({backends::InferenceError::Kind::RateLimited, "HTTP 429: slow down"});
    auto failed = turn(events, "second");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(),
              "The inference provider is rate limiting or out of quota. (HTTP 429: slow down)");
    // Only the first turn's User and Assistant remain: the second User message is taken back
    // because no reply followed it. A turn that fails after a reply keeps its messages, as in the
    // test before.
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(RuntimeTest, AHandshakeFailureQuotesTheEnginesLastErrorLines) {
    // The engine prints twelve lines and exits before answering `initialize`; the error keeps the
    // last eight, l5 to l12.
    begin(
        R"({"mcp":{"handshake_stderr":["l1","l2","l3","l4","l5","l6","l7","l8","l9","l10","l11","l12"],
                     "exit_before_initialize":4}})");
    backend->reply("never");
    EventRecorder events;
    auto failed = turn(events, "hello");
    ASSERT_FALSE(failed);
    EXPECT_EQ(
        failed.error().text(),
        "Could not start a session with the engine's MCP server: connection closed: initialize "
        "response\nl5\nl6\nl7\nl8\nl9\nl10\nl11\nl12");
    EXPECT_TRUE(events.events().empty());
    // The session is opened before the first model request, so the scripted reply is never used
    // and no `sessionStarted` is sent.
    EXPECT_EQ(backend->requests.load(), 0);
}

TEST_F(RuntimeTest, AListingFailureNamesTheClientsDescription) {
    // Here the handshake succeeds and the tool listing fails, so the error has a different opening
    // from the one above. No reply is scripted, since the turn ends before the model is asked.
    begin(R"({"mcp":{"list_error":"registry unavailable"}})");
    EventRecorder events;
    auto failed = turn(events, "hello");
    ASSERT_FALSE(failed);
    // The runtime's own words come first, then the client's description with -32603, JSON-RPC's
    // code for an internal error, and last the message from the script.
    EXPECT_EQ(failed.error().text(),
              "Could not list the engine's tools: Mcp error: -32603: registry unavailable");
}

}  // namespace
}  // namespace vorlane::agent::testing
