/*
 * Runs single prompts on an open session and checks what the operator sees, what the agent
 * receives and what state the session is left in. A test scripts the agent with one action per
 * prompt, opens the session and starts the turn on the runtime, while the test thread waits for
 * events or signals a stop. The session, the handle and the recorded events are shared with the
 * running turn, so its result has to be collected before the fixture goes away. Many cases turn on
 * whether a stopped or failed turn leaves the session usable.
 */
#include "agent/delegate/delegated_turn.hpp"
#include "../support/delegate_fixture.hpp"
#include "../support/recorded_sink.hpp"
#include "agent/delegate/prompt_texts.hpp"
#include "agent/runtime/system_prompt.hpp"
#include "agent/runtime/turn_handle.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <mutex>

namespace vorlane::agent::delegate {
namespace {

using nlohmann::json;
namespace asio = boost::asio;

// Has the shape of a script step, with the notification's body under "update". The streaming test
// takes that body out again to write its own lines.
json chunk(std::string id, std::string text) {
    return {{"update",
             {{"sessionUpdate", "agent_message_chunk"},
              {"messageId", std::move(id)},
              {"content", {{"type", "text"}, {"text", std::move(text)}}}}}};
}

// A null input leaves rawInput out altogether, which plays an agent that reports a call without
// its arguments.
json tool_call(std::string id, std::string title, json input = nullptr) {
    json update = {{"sessionUpdate", "tool_call"},
                   {"toolCallId", std::move(id)},
                   {"title", std::move(title)},
                   {"status", "pending"}};
    if (!input.is_null())
        update["rawInput"] = std::move(input);
    return {{"update", std::move(update)}};
}

class DelegatedTurnTest : public agent::testing::DelegateTest {
  protected:
    using TurnResult = Result<TurnSummary, core::IpcError>;

    void SetUp() override {
        DelegateTest::SetUp();
        // The tests whose agent does not react to a stop wait this time out in full, so a short
        // one keeps them quick.
        limits.grace = std::chrono::seconds(1);
    }

    // Opens a session on the double scripted with `prompts` (one action per session/prompt).
    void open_with(json prompts, bool subagents = false) {
        // The actions are used up in order: the first turn gets the first entry, the second turn
        // the next one.
        agent.script({{"methods", {{"session/prompt", std::move(prompts)}}}});
        auto opened = open(options(std::nullopt, subagents));
        ASSERT_TRUE(opened) << opened.error().text();
        // Replaces the session of an earlier call, so a test may open one after another, as the
        // table of failures does.
        session.emplace(std::move(*opened));
    }

    // Starts a turn on its own task, watching `handle`.
    std::future<std::optional<TurnResult>> start_turn(std::string text) {
        // The parameters are copied into the coroutine's frame, which is why nothing is captured.
        // The optional gives co_spawn a result it can default-construct, as it needs one to pass
        // along with an exception.
        auto body = [](DelegatedTurnTest* self,
                       std::string text) -> asio::awaitable<std::optional<TurnResult>> {
            auto turn =
                run_delegated_turn(*self->session, std::move(text), self->handle.register_wait(),
                                   self->recorded.sink(), self->limits);
            auto result = co_await std::move(turn);
            co_return result;
        };
        // The strand keeps the handlers of one turn from running at the same time, whichever
        // runtime threads they land on.
        return asio::co_spawn(asio::make_strand(host.runtime.executor()),
                              body(this, std::move(text)), asio::use_future);
    }
    // A turn; one that has not ended by itself within the hang limit fails the test, and the
    // operator's stop ends it.
    TurnResult turn(std::string text) {
        // Both ways out collect the result first. The running turn uses the fixture's session,
        // handle and sink, so it must not outlive this call.
        auto running = start_turn(std::move(text));
        if (running.wait_for(vorlane::testing::hang_limit) == std::future_status::ready)
            return *running.get();
        ADD_FAILURE() << "the turn did not end by itself";
        stop();
        return *running.get();
    }

    // The operator's stop, as agent_stop gives it.
    void stop() { handle.signal(); }
    template <typename Event>
    std::vector<Event> seen() {
        return recorded.seen<Event>();
    }
    template <typename Event>
    void wait_for() {
        // Polls from the test thread while the turn goes on elsewhere, so that a stop given
        // afterwards falls at a known point of the turn.
        vorlane::testing::wait_until([&] { return !seen<Event>().empty(); });
    }

    std::optional<DelegateSession> session;
    runtime::TurnHandle handle;
    agent::testing::RecordedSink recorded;
};

TEST_F(DelegatedTurnTest, AnswersStreamToolCallsReportAndPermissionsAreDeclined) {
    // A request and not a notification, so the agent expects a reply; the double records it and
    // the test reads it back through answers().
    const json permission = {
        {"request",
         {{"method", "session/request_permission"},
          {"params",
           {{"sessionId", "s-1"},
            {"toolCall", {{"toolCallId", "p1"}, {"title", "shell: rm -rf /"}}},
            {"options",
             {{{"optionId", "yes"}, {"name", "Allow"}, {"kind", "allow_once"}},
              {{"optionId", "no"}, {"name", "Reject"}, {"kind", "reject_once"}}}}}}}}};
    // Carries the result twice: the text under contents becomes the shown text, and the rows under
    // structuredContent become the table.
    const json done = {{"update",
                        {{"sessionUpdate", "tool_call_update"},
                         {"toolCallId", "c1"},
                         {"status", "completed"},
                         {"rawOutput",
                          {{"contents", {{{"type", "text"}, {"text", "1 row"}}}},
                           {"structuredContent", {{"rows", {{{"n", 1}}}}}}}}}}};
    // The first action completes c1 but says nothing more of c2, and its answer is spread over two
    // message ids. The second has no steps and just a reply with an unusual stop reason.
    open_with(json::array(
        {{{"steps",
           {chunk("m1", "Hel"), tool_call("c1", "vorlane-run_query", {{"sql", "SELECT 1"}}), done,
            permission, tool_call("c2", "vorlane-list_providers"), chunk("m2", "lo")}},
          {"result",
           {{"stopReason", "end_turn"},
            {"usage", {{"inputTokens", 10}, {"outputTokens", 2}, {"cachedReadTokens", 4}}}}}},
         {{"result", {{"stopReason", "max_turn_requests"}, {"usage", {{"inputTokens", -1}}}}}}}));

    auto first = turn("How many buckets?");
    ASSERT_TRUE(first) << first.error().text();
    // The ids m1 and m2 make two steps. The first call is reported under step 1, since it came
    // while m1 was the latest message.
    EXPECT_EQ(first->steps, 2u);
    EXPECT_EQ(first->tool_calls, 2u);
    EXPECT_FALSE(first->stopped);
    EXPECT_EQ(first->stop.kind, StopReason::Kind::EndTurn);
    EXPECT_EQ(first->usage, (TokenUsage{10, 2, 4}));

    const auto deltas = seen<AssistantDelta>();
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_EQ(deltas[0].text + deltas[1].text, "Hello");
    const auto started = seen<ToolCallStarted>();
    ASSERT_EQ(started.size(), 2u);
    // The agent's title is "vorlane-run_query"; the event names the tool without the prefix.
    EXPECT_EQ(started[0].tool, "run_query");
    EXPECT_EQ(started[0].sql, "SELECT 1");
    EXPECT_EQ(started[0].step, 1u);
    const auto finished = seen<ToolCallFinished>();
    // Two calls finish although the agent completed just c1. The turn closes c2 itself, as an
    // error with a text of its own, so that no call is left open on the page.
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].text, "1 row");
    ASSERT_TRUE(finished[0].table);
    EXPECT_EQ(finished[0].table->columns, std::vector<std::string>{"n"});
    // The number 1 in the row {"n": 1} arrives as the cell text "1", under a column named after
    // its key.
    EXPECT_EQ(finished[0].table->rows, (std::vector<std::vector<Cell>>{{"1"}}));
    EXPECT_EQ(finished[1].id, "c2");
    EXPECT_TRUE(finished[1].is_error);
    EXPECT_EQ(finished[1].text, "GitHub Copilot reported no result for this call.");
    ASSERT_EQ(seen<AgentNotice>().size(), 1u);
    EXPECT_EQ(seen<AgentNotice>()[0].message,
              "GitHub Copilot asked for permission to run \"shell: rm -rf /\", which is not one "
              "of the engine's tools. It was declined.");
    // Declining means choosing the option the agent itself offered for it: "no" is the optionId of
    // the reject_once entry, not a fixed word.
    ASSERT_EQ(agent.answers().size(), 1u);
    EXPECT_EQ(agent.answers()[0]["result"],
              (json{{"outcome", {{"optionId", "no"}, {"outcome", "selected"}}}}));

    auto second = turn("And in eu-west-1?");
    ASSERT_TRUE(second);
    // The reply's max_turn_requests is still a successful turn, with a notice for the operator.
    // Its token count of -1 is not taken over, so the usage stays at zero.
    EXPECT_EQ(second->stop, (StopReason{StopReason::Kind::Other, "request limit"}));
    EXPECT_EQ(second->usage, TokenUsage{});
    EXPECT_EQ(seen<AgentNotice>().back().message,
              "GitHub Copilot reached its limit of model requests for one turn. Ask again to "
              "continue.");

    const auto prompts = agent.received("session/prompt");
    ASSERT_EQ(prompts.size(), 2u);
    const std::string context =
        std::string(kDelegateContextText) + "\n\n" + std::string(runtime::kDisplayRules);
    // The context goes ahead of the question as a block of its own in the first prompt. The second
    // prompt holds the question alone, because the session has already been given the context.
    EXPECT_EQ(prompts[0]["params"], (json{{"sessionId", "s-1"},
                                          {"prompt",
                                           {{{"type", "text"}, {"text", context}},
                                            {{"type", "text"}, {"text", "How many buckets?"}}}}}));
    EXPECT_EQ(prompts[1]["params"]["prompt"],
              (json{{{"type", "text"}, {"text", "And in eu-west-1?"}}}));
}

// A stream written at once, as a fast agent writes: pieces that wait together may reach the page
// joined, never across another event and never with text that is not shown.
TEST_F(DelegatedTurnTest, AStreamedAnswerKeepsItsTextAndOrderAroundOtherEvents) {
    // Writes the notification as the agent would on its output: one JSON object per line, ended by
    // the newline that separates messages.
    const auto line = [](json update, std::string session = "s-1") {
        return json{{"jsonrpc", "2.0"},
                    {"method", "session/update"},
                    {"params", {{"sessionId", std::move(session)}, {"update", std::move(update)}}}}
                   .dump() +
               "\n";
    };
    // Numbers the words, as in "a0 a1 a2 ", and adds the same text to the expected string. A piece
    // that is lost, doubled or out of place therefore breaks the comparison.
    const auto pieces = [&](const std::string& id, const std::string& word, int count,
                            std::string& expected) {
        std::string lines;
        for (int i = 0; i < count; ++i) {
            const auto text = word + std::to_string(i) + " ";
            lines += line(chunk(id, text)["update"]);
            expected += text;
        }
        return lines;
    };
    // Uses the id of the message being streamed, so the id alone cannot tell this hidden text from
    // the answer.
    json from_subagent = chunk("m1", "not shown")["update"];
    from_subagent["_meta"] = {{"github.com/copilot", {{"agentId", "sub-1"}}}};
    std::string before_call, after_call, second_message;
    std::string stream = pieces("m1", "a", 3000, before_call);
    stream += line(tool_call("c1", "vorlane-run_query")["update"]);
    // The "b" and "c" pieces share one expected string: the two hidden pieces between them must
    // leave no trace and must not disturb the order.
    stream += pieces("m1", "b", 1000, after_call);
    stream += line(chunk("m1", "other session")["update"], "s-2") + line(from_subagent);
    stream += pieces("m1", "c", 1000, after_call);
    stream += pieces("m2", "d", 2000, second_message);
    // The whole stream is one raw step, so pieces can pile up in the queue faster than the turn
    // takes them out.
    open_with(
        json::array({{{"steps", {{{"raw", stream}}}}, {"result", {{"stopReason", "end_turn"}}}}}));

    auto result = turn("Stream it.");
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->steps, 2u);
    std::string shown[3];  // before the call, after it, the second message
    std::size_t part = 0;
    // Sorts the text by where it was shown: part 0 until the tool call, 1 after it, 2 from the
    // first m2 piece on. Text joined across the call would land in the wrong part.
    for (const auto& event : recorded.events()) {
        if (std::holds_alternative<ToolCallStarted>(event)) {
            EXPECT_EQ(part, 0u);
            part = 1;
        } else if (const auto* delta = std::get_if<AssistantDelta>(&event)) {
            if (delta->id == "m2")
                part = 2;
            // Fails too if an m1 piece turns up after m2 has begun, since part does not go back.
            EXPECT_EQ(delta->id, part == 2 ? "m2" : "m1");
            shown[part] += delta->text;
        }
    }
    EXPECT_EQ(shown[0], before_call);
    EXPECT_EQ(shown[1], after_call);
    EXPECT_EQ(shown[2], second_message);
}

TEST_F(DelegatedTurnTest, WithSubagentsTheFirstPromptCarriesTheirGuidance) {
    // An action without steps or a result of its own is enough, as this test looks at the prompt
    // sent and not at the answer.
    open_with(json::array({json::object()}), true);
    ASSERT_TRUE(turn("Compare the clouds."));
    const auto blocks = agent.received("session/prompt").at(0)["params"]["prompt"];
    // The context comes first, then the guidance on subagents, then the question.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1]["text"],
              std::string(kSubagentsParagraph) + "\n" + copilot_agent().subagent_guidance);
    EXPECT_EQ(blocks[2]["text"], "Compare the clouds.");
}

TEST_F(DelegatedTurnTest, AStopSendsOneCancelAndTheAgentsCancelledReplyEndsTheTurn) {
    // The waitCancel step holds the reply back until the cancel has arrived, so the turn can end
    // this way just if the stop was passed on.
    open_with(json::array(
        {{{"steps",
           {chunk("m1", "Working"), tool_call("c1", "vorlane-run_query"), {{"waitCancel", true}}}},
          {"result", {{"stopReason", "cancelled"}, {"usage", {{"outputTokens", 3}}}}}}}));
    auto running = start_turn("Delete everything old.");
    // The stop must hit a prompt that is under way with a call still open; the texts checked below
    // depend on that.
    wait_for<ToolCallStarted>();
    stop();
    // The second stop must not send a second cancel; the list compared below holds exactly one.
    stop();
    auto result = *running.get();
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_TRUE(result->stopped);
    // The stop is told by the stopped flag, while the kind stays at EndTurn. Usage in the
    // cancelled reply still counts.
    EXPECT_EQ(result->stop.kind, StopReason::Kind::EndTurn);
    EXPECT_EQ(result->usage.output_tokens, 3u);
    // The agent answered the cancel within the grace, so the session can take another message.
    EXPECT_FALSE(session->ended);
    EXPECT_EQ(agent.received("session/cancel"),
              (std::vector<json>{{{"jsonrpc", "2.0"},
                                  {"method", "session/cancel"},
                                  {"params", {{"sessionId", "s-1"}}}}}));
    ASSERT_EQ(seen<ToolCallFinished>().size(), 1u);
    EXPECT_EQ(seen<ToolCallFinished>()[0].text,
              "Stopped. The engine cannot cancel a statement, so it may still complete.");
}

TEST_F(DelegatedTurnTest, AStopMadeBeforeTheTurnLeavesAPermitThatCancelsThePrompt) {
    // The agent waits for a cancel before it replies, so a permit lost on the way would leave the
    // turn hanging until the hang limit.
    open_with(json::array(
        {{{"steps", {{{"waitCancel", true}}}}, {"result", {{"stopReason", "cancelled"}}}}}));
    stop();  // no wait is registered yet: the handle keeps one permit and no flag
    auto result = turn("Go");
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_TRUE(result->stopped);
    EXPECT_FALSE(session->ended);
    // However soon the watch takes the permit, the prompt goes out whole and its cancel after it.
    EXPECT_EQ(agent.received("session/prompt").size(), 1u);
    EXPECT_EQ(agent.received("session/cancel").size(), 1u);
}

TEST_F(DelegatedTurnTest, AStopWhileTheAgentDoesNotReadThePromptGivesUpAfterTheGrace) {
    // An agent that never reads: a prompt larger than the pipe cannot be written whole.
    auto opened = acp::AcpConnection::connect(host.runtime.executor(),
                                              host.spawn("/bin/sh", {"-c", "sleep 30"}));
    // Put together by hand, because a process that does not read or write could not get through
    // the handshake of open_with.
    session.emplace(DelegateSession{"s-1",
                                    "",
                                    {},
                                    std::nullopt,
                                    std::move(opened.connection),
                                    std::move(opened.incoming),
                                    copilot_agent()});
    // Four MiB is far more than a pipe holds, so the write itself stays unfinished.
    auto running = start_turn(std::string(4 * 1024 * 1024, 'x'));
    // Shows that the turn is really stuck before the stop is given; otherwise the test could pass
    // without a blocked write.
    EXPECT_EQ(running.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    stop();
    auto result = *running.get();
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_TRUE(result->stopped);
    // Part of the prompt may already be in the pipe, and a new message after half a line could not
    // be read, so the session has to end.
    EXPECT_TRUE(session->ended);
}

TEST_F(DelegatedTurnTest, WithoutAReplyWithinTheGraceTheStoppedTurnEndsTheSession) {
    // The agent reports a call and then hangs without a reply, so the cancel goes out but nothing
    // comes back before the grace is over.
    open_with(json::array({{{"steps", {tool_call("c1", "vorlane-run_query")}}, {"hang", true}}}));
    auto running = start_turn("Count rows.");
    wait_for<ToolCallStarted>();
    stop();
    auto result = *running.get();
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_TRUE(result->stopped);
    // Usage comes with the reply to the prompt, and there was none. The tool call had been seen
    // before the stop, so it still counts.
    EXPECT_EQ(result->usage, TokenUsage{});
    EXPECT_EQ(result->tool_calls, 1u);
    // A late reply could otherwise run into the next turn on the same connection.
    EXPECT_TRUE(session->ended);
    EXPECT_EQ(agent.received("session/cancel").size(), 1u);
    EXPECT_EQ(seen<ToolCallFinished>().at(0).text,
              "Stopped. The engine cannot cancel a statement, so it may still complete.");
}

TEST_F(DelegatedTurnTest, AStopRequestOfTheAgentsMessagesIsShownAndCancelsThePrompt) {
    json steps = json::array();
    // Thirteen different agents are one more than the twelve allowed, so the last of them triggers
    // the stop.
    for (int i = 1; i <= 13; ++i)
        steps.push_back({{"notify",
                          {{"method", "github.com/copilot/sessionEvent"},
                           {"params",
                            {{"sessionId", "s-1"},
                             {"type", "subagent.started"},
                             {"agentId", "sub-" + std::to_string(i)}}}}}});
    // Nobody signals the handle in this test. The turn has to send the cancel on its own for the
    // agent to go on.
    steps.push_back({{"waitCancel", true}});
    open_with(json::array({{{"steps", steps}, {"result", {{"stopReason", "cancelled"}}}}}));
    auto result = turn("Check all regions.");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->stopped);
    ASSERT_EQ(seen<AgentNotice>().size(), 1u);
    EXPECT_EQ(seen<AgentNotice>()[0].message,
              "Stopped: GitHub Copilot started more than 12 subagents in one turn. Ask for less "
              "at once, or turn subagents off in Settings.");
    EXPECT_EQ(agent.received("session/cancel").size(), 1u);
}

TEST_F(DelegatedTurnTest, FailuresOfThePromptNameTheAgent) {
    // The session's third request is the prompt: initialize and session/new came first.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    struct Case {
        const char* name;
        json action;
        std::string message;
        bool ends;
        bool quotes_stderr = false;  // the agent's standard error follows on further lines
    };
    // What decides "ends" is whether the connection survives. A dead agent or an over-long line
    // closes it, while an error reply or an unreadable answer fails just the one prompt. The
    // length 16 * 1024 * 1024 + 1 is one character over the limit. In the unreadable reply 33
    // characters stand before the brackets, so column 161 is the 128th bracket.
    const Case cases[] = {
        {"dies",
         {{"steps",
           {chunk("m1", "Looking"), {{"stderr", "panic: lost the network"}}, {{"exit", 2}}}}},
         "GitHub Copilot stopped unexpectedly.\npanic: lost the network",
         true,
         true},
        {"over-long line",
         {{"steps",
           {{{"stderr", "writing"}},
            {{"rawRepeat", {{"text", "x"}, {"times", 16 * 1024 * 1024 + 1}}}},
            {{"raw", "\n"}}}},
          {"hang", true}},
         "GitHub Copilot sent a message larger than 16 MiB; the connection was closed.",
         true},
        {"unreadable reply",
         {{"steps", {{{"raw", R"({"jsonrpc":"2.0","id":3,"result":)" + deep + "}\n"}}}},
          {"hang", true}},
         "GitHub Copilot sent an answer that could not be read: recursion limit exceeded at "
         "line 1 column 161",
         false},
        {"not signed in",
         {{"error", {{"code", -32000}, {"message", "Authentication required"}}}},
         "GitHub Copilot is not signed in. Run `copilot login` in a terminal, then send the "
         "message again.",
         false},
        {"error",
         {{"error", {{"code", -32603}, {"message", "quota exceeded"}}}},
         "GitHub Copilot reported an error: quota exceeded",
         false},
    };
    for (const auto& c : cases) {
        // A new session for each case makes the request ids start again, which the raw reply with
        // id 3 relies on.
        open_with(json::array({c.action}));
        auto result = turn("Hello");
        ASSERT_FALSE(result) << c.name;
        const auto& text = result.error().text();
        // Compares up to the first line break after the expected text, so further lines of the
        // agent's error output do not matter. If there is none, the whole text is compared.
        if (c.quotes_stderr)
            EXPECT_EQ(text.substr(0, text.find('\n', c.message.size())), c.message) << c.name;
        else
            EXPECT_EQ(text, c.message) << c.name;
        EXPECT_EQ(result.error().kind(), core::IpcError::Kind::Agent);
        EXPECT_EQ(session->ended, c.ends) << c.name;
        // The prompt counts as sent even when it fails, also for the sessions that stay open.
        EXPECT_TRUE(session->prompted) << c.name;
    }
}

}  // namespace
}  // namespace vorlane::agent::delegate
