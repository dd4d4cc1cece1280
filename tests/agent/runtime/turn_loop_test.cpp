// The turn loop with a scripted model against the engine double's MCP-server mode.
#include "../support/runtime_fixture.hpp"

#include "agent/runtime/system_prompt.hpp"

namespace vorlane::agent::testing {
namespace {

using core::SafetyMode;

const char* kSlowReads = R"({"statements":[
  {"sql_prefix":"SELECT 'slow","steps":[{"sleep_ms":800},{"columns":["v"]},{"row":["1"]}]},
  {"sql_prefix":"UPDATE slow","steps":[{"sleep_ms":300},{"complete":"UPDATE 1"}]}]})";

const backends::ToolResultsMessage& results_at(const std::vector<backends::ChatMessage>& history,
                                               std::size_t index) {
    return std::get<backends::ToolResultsMessage>(history.at(index));
}

TEST_F(RuntimeTest, ReadOnlyCallsRunTogetherAndDestructiveOnesAlone) {
    begin(kSlowReads);
    backend->reply("Looking.", {call("a", "run_select_query", "SELECT 'slow a'"),
                                call("b", "run_select_query", "SELECT 'slow b'"),
                                call("c", "run_mutation_query", "UPDATE slow SET x = 1"),
                                call("d", "run_mutation_query", "UPDATE slow SET x = 2")});
    backend->reply("Done.");
    EventRecorder events;
    auto summary = turn(events, "go");
    ASSERT_TRUE(summary) << core::error_text(summary.error());
    EXPECT_EQ(summary->steps, 2u);
    EXPECT_EQ(summary->tool_calls, 4u);

    std::map<std::string, nlohmann::json> logged;
    for (auto& line : calls_logged())
        logged[line["id"].dump()] = line;
    ASSERT_EQ(logged.size(), 4u);
    auto span = [&](int index) {
        auto& line = std::next(logged.begin(), index)->second;
        return std::pair(line["start_ms"].get<std::int64_t>(), line["end_ms"].get<std::int64_t>());
    };
    // Request ids rise in sending order: a and b first, then c, then d.
    auto [a_start, a_end] = span(0);
    auto [b_start, b_end] = span(1);
    auto [c_start, c_end] = span(2);
    auto [d_start, d_end] = span(3);
    EXPECT_LT(a_start, b_end);
    EXPECT_LT(b_start, a_end);
    EXPECT_GE(c_start, std::max(a_end, b_end));
    EXPECT_GE(d_start, c_end);

    EXPECT_EQ(events.names(),
              (std::vector<std::string>{"sessionStarted", "assistantText", "toolCallStarted",
                                        "toolCallStarted", "toolCallFinished", "toolCallFinished",
                                        "toolCallStarted", "toolCallFinished", "toolCallStarted",
                                        "toolCallFinished", "assistantText"}));
    auto history = this->history();
    ASSERT_EQ(history.size(), 4u);
    const auto& results = results_at(history, 2).results;
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].call_id, "a");
    EXPECT_EQ(results[0].content, R"([{"v":"1"}])");
    EXPECT_EQ(results[2].content, "UPDATE 1");
    EXPECT_EQ(results[3].call_id, "d");
    auto finished = events.all<turnlog::ToolCallFinished>();
    ASSERT_TRUE(finished[0].table);
    EXPECT_EQ(finished[0].table->columns, std::vector<std::string>{"v"});
}

TEST_F(RuntimeTest, TheSessionIsReusedUntilTheModeChangesAndThePromptHoldsTheGuidance) {
    begin(R"({"mcp":{"instructions":"Read errors carefully."}})");
    backend->reply("Hi.");
    EventRecorder first, second, third;
    ASSERT_TRUE(turn(first, "one", SafetyMode::Safe));
    ASSERT_TRUE(turn(second, "two", SafetyMode::Safe));
    ASSERT_TRUE(turn(third, "three", SafetyMode::ReadOnly));
    EXPECT_EQ(first.names().front(), "sessionStarted");
    EXPECT_EQ(second.names(), std::vector<std::string>{"assistantText"});
    auto started = third.all<turnlog::SessionStarted>();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].mode, "read_only");
    EXPECT_EQ(started[0].tools, 11u);
    EXPECT_EQ(started[0].protocol_version, "2025-11-25");
    EXPECT_EQ(backend->systems[0], runtime::system_prompt("Read errors carefully."));
    EXPECT_TRUE(backend->systems[0].ends_with(std::string(runtime::kGuidanceIntro) +
                                              "\n\nRead errors carefully."));
    // The conversation goes on: User, Assistant per turn.
    EXPECT_EQ(backend->message_counts, (std::vector<std::size_t>{1, 3, 5}));
}

TEST_F(RuntimeTest, ApprovalsAreAcceptedDeclinedOrCancelledByStop) {
    begin(R"({"statements":[{"sql_prefix":"DELETE","steps":[{"complete":"DELETE 2"}]}]})");
    struct Case {
        const char* name;
        std::optional<runtime::ApprovalDecision> decision;  // none: stop the turn
        std::string content;
        bool stopped;
    };
    const Case cases[] = {
        {"accept", runtime::ApprovalDecision::Accept, "DELETE 2", false},
        {"decline", runtime::ApprovalDecision::Decline,
         "The operator declined this statement. It was not run.", false},
        {"stop", std::nullopt,
         "The operator stopped this turn before this tool finished. It may still have taken "
         "effect.",
         true},
    };
    for (const auto& c : cases) {
        backend->reply("", {call("x", "run_mutation_query", "DELETE FROM aws.ec2.volumes")});
        backend->reply("ok");
        EventRecorder events;
        std::atomic<bool> answered{false};
        events.on_event([&](const turnlog::AgentEvent& event) {
            const auto* asked = std::get_if<turnlog::ApprovalRequested>(&event);
            if (!asked)
                return;
            EXPECT_EQ(asked->request.tool, "run_mutation_query");
            EXPECT_EQ(asked->request.query_class, "delete");
            EXPECT_EQ(asked->request.sql, "DELETE FROM aws.ec2.volumes");
            // From elsewhere, as agent_approve and agent_stop are: the sink runs under the
            // approval publisher's lock.
            std::thread([&, id = asked->request.id] {
                if (c.decision)
                    answered = assistant->approval_state()->resolve_approval(id, *c.decision);
                else
                    answered = assistant->stop_turn();
            }).detach();
        });
        auto summary = turn(events, c.name, SafetyMode::Safe);
        ASSERT_TRUE(summary) << c.name;
        EXPECT_TRUE(eventually([&] { return answered.load(); })) << c.name;
        EXPECT_EQ(summary->stopped, c.stopped) << c.name;
        auto history = this->history();
        const auto& results = results_at(history, history.size() - 2).results;
        EXPECT_EQ(results.at(0).content, c.content) << c.name;
        if (c.stopped) {
            auto finished = events.all<turnlog::ToolCallFinished>();
            EXPECT_EQ(finished.at(0).text,
                      "Stopped. The engine cannot cancel a statement, so it may still complete.");
        }
    }
    // Ids count on across turns; the cancelled question answers false afterwards.
    EXPECT_FALSE(assistant->approval_state()->resolve_approval("approval-3",
                                                               runtime::ApprovalDecision::Accept));
}

TEST_F(RuntimeTest, AnApprovalAskedInsideTheCallsAnswerIsAnsweredAndAudited) {
    begin(R"({"mcp":{"approval":"input_required"},
              "statements":[{"sql_prefix":"DELETE","steps":[{"complete":"DELETE 2"}]}]})");
    backend->reply("", {call("x", "run_mutation_query", "DELETE FROM aws.ec2.volumes")});
    backend->reply("ok");
    EventRecorder events;
    events.on_event([&](const turnlog::AgentEvent& event) {
        if (const auto* asked = std::get_if<turnlog::ApprovalRequested>(&event))
            std::thread([&, id = asked->request.id] {
                assistant->approval_state()->resolve_approval(id,
                                                              runtime::ApprovalDecision::Accept);
            }).detach();
    });
    ASSERT_TRUE(turn(events, "go", SafetyMode::Safe));
    EXPECT_EQ(events.all<turnlog::ApprovalRequested>().size(), 1u);
    auto history = this->history();
    EXPECT_EQ(results_at(history, 2).results.at(0).content, "DELETE 2");

    std::vector<nlohmann::json> audited;
    for (const auto& file : std::filesystem::directory_iterator(*engine->audit_dir())) {
        std::ifstream lines(file.path());
        for (std::string line; std::getline(lines, line);)
            audited.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(audited.size(), 1u);
    EXPECT_EQ(audited[0]["decision"], "needs_approval_accepted");
    EXPECT_EQ(audited[0]["query_class"], "delete");
}

TEST_F(RuntimeTest, TheFortiethReplyEndsTheTurnAfterItsCalls) {
    begin();
    backend->reply("", {call("q", "run_select_query", "SELECT 1")});
    EventRecorder events;
    auto summary = turn(events, "loop");
    ASSERT_TRUE(summary);
    EXPECT_EQ(backend->requests.load(), 40);
    EXPECT_EQ(summary->steps, 40u);
    EXPECT_EQ(summary->tool_calls, 40u);
    EXPECT_FALSE(summary->stopped);
    EXPECT_EQ(summary->stop,
              (backends::StopReason{backends::StopReason::Kind::Other, "step limit"}));
    auto notices = events.all<turnlog::Notice>();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message,
              "Stopped after 40 steps without a final answer. Ask again to continue.");
    EXPECT_EQ(events.names().back(), "notice");
    EXPECT_EQ(history().size(), 81u);
}

TEST_F(RuntimeTest, StopDuringAModelRequestEndsTheTurnAtOnce) {
    begin();
    backend->hang();
    EventRecorder events;
    auto running = start_turn(events, "wait");
    ASSERT_TRUE(eventually([&] { return backend->requests.load() == 1; }));
    EXPECT_TRUE(assistant->stop_turn());
    auto summary = running.get();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->stopped);
    EXPECT_EQ(summary->steps, 0u);
    EXPECT_EQ(summary->stop, backends::StopReason{});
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
    events.on_event([&](const turnlog::AgentEvent& event) {
        if (std::holds_alternative<turnlog::ToolCallStarted>(event))
            std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                assistant->stop_turn();
            }).detach();
    });
    auto summary = turn(events, "stop it");
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->stopped);
    EXPECT_EQ(summary->tool_calls, 1u);  // the second group never ran
    auto history = this->history();
    const auto& results = results_at(history, 2).results;
    EXPECT_EQ(results[1].content, "The operator stopped this turn before this tool ran.");
    EXPECT_TRUE(eventually([&] {
        for (auto& line : calls_logged())
            if (line.contains("cancelled"))
                return true;
        return false;
    }));
}

TEST_F(RuntimeTest, AResetWaitsForTheRunningTurnAndANewTurnMeanwhileIsBusy) {
    begin();
    backend->reply("first");
    EventRecorder warm;
    ASSERT_TRUE(turn(warm, "warm up"));
    backend->stubborn();
    EventRecorder events;
    auto running = start_turn(events, "slow");
    ASSERT_TRUE(eventually([&] { return backend->requests.load() == 2; }));
    auto reset = testing::start(runtime, rt::reset_runtime(*assistant));
    ASSERT_TRUE(eventually([&] { return assistant->turn_lock_waiters() == 1; }));
    EventRecorder refused;
    auto busy = turn(refused, "meanwhile");
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(),
              core::IpcError::agent("The assistant is still working on the previous message."));
    EXPECT_TRUE(refused.events().empty());
    EXPECT_FALSE(reset.done());
    backend->release();
    auto summary = running.get();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->stopped);
    reset.get();
    EXPECT_TRUE(history().empty());
    auto lock = assistant->try_lock_conversation();
    EXPECT_FALSE(assistant->conversation(*lock).engine_session);
}

TEST_F(RuntimeTest, TheEngineDyingMidCallFailsTheTurnAndTheNextTurnOpensAnew) {
    begin(
        R"({"statements":[{"sql":"SELECT die","steps":[{"stderr":"engine failing"},{"exit":3}]}]})");
    backend->reply("", {call("d", "run_select_query", "SELECT die")});
    EventRecorder events;
    auto failed = turn(events, "die");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), core::IpcError::Kind::Agent);
    EXPECT_TRUE(
        failed.error().text().starts_with("The engine's MCP server stopped: Transport closed\n"))
        << failed.error().text();
    EXPECT_NE(failed.error().text().find("engine failing"), std::string::npos);
    EXPECT_EQ(events.names().back(), "toolCallStarted");

    backend->reply("back");
    EventRecorder next;
    ASSERT_TRUE(turn(next, "again"));
    EXPECT_EQ(next.names().front(), "sessionStarted");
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
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(RuntimeTest, AHandshakeFailureQuotesTheEnginesLastErrorLines) {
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
    EXPECT_EQ(backend->requests.load(), 0);
}

TEST_F(RuntimeTest, AListingFailureNamesTheClientsDescription) {
    begin(R"({"mcp":{"list_error":"registry unavailable"}})");
    EventRecorder events;
    auto failed = turn(events, "hello");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(),
              "Could not list the engine's tools: Mcp error: -32603: registry unavailable");
}

}  // namespace
}  // namespace vorlane::agent::testing
