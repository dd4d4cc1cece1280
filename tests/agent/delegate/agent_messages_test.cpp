/*
 * Feeds agent messages to handle_agent_message and checks what comes of them: the reply returned,
 * the events recorded through the sink, and the counts and names kept in DelegatedTurnState.
 * Requests must be answered, while notifications only change the state or add events. Tool calls
 * are followed by id from start to finish, and subagents by agent id. The state carries over from
 * one message to the next, so the order of messages within a test matters.
 */
#include "agent/delegate/agent_messages.hpp"
#include "../support/recorded_sink.hpp"

#include <gtest/gtest.h>

namespace vorlane::agent::delegate {
namespace {

using nlohmann::json;

// Gives each test a fresh state for session "s-1" with the Copilot agent, and a recorder for the
// events.
class AgentMessagesTest : public ::testing::Test {
  protected:
    AgentMessagesTest() {
        state.session_id = "s-1";
        state.agent = copilot_agent();
    }
    std::optional<ReplyToAgent> request(json id, std::string method, json params) {
        return handle_agent_message(
            state, acp::AgentRequest{std::move(id), std::move(method), std::move(params)}, sink);
    }
    // A JSON-RPC notification has no id to answer, so any reply here is a failure.
    void notify(std::string method, json params) {
        EXPECT_FALSE(handle_agent_message(
            state, acp::AgentNotification{std::move(method), std::move(params)}, sink));
    }
    // Wraps the body in the session/update envelope. Passing another session id tests that updates
    // for foreign sessions are ignored.
    void update(json body, std::string session = "s-1") {
        notify("session/update", {{"sessionId", session}, {"update", std::move(body)}});
    }
    // std::get throws if the reply holds an error, which fails the test.
    static json result_of(const ReplyToAgent& reply) {
        return std::get<acp::AcpReply::Result>(reply.reply.outcome).value;
    }
    template <typename Event>
    std::vector<Event> seen() const {
        return recorded.seen<Event>();
    }

    DelegatedTurnState state;
    agent::testing::RecordedSink recorded;
    // A reference into recorded, so it has to be declared after it: members are initialised in
    // order of declaration.
    turnlog::TurnLog& sink = recorded.sink();
};

TEST_F(AgentMessagesTest, PermissionRequestsAreDeclinedWithTheRejectOnceOptionAndANotice) {
    const json reject_once = {{"kind", "reject_once"}, {"optionId", "r1"}, {"name", "No"}};
    struct Case {
        json params;
        json outcome;
    };
    // A reject_once option that has an id is selected. Without one the outcome is "cancelled",
    // even when allow_once is the only offer. The stray 7 among the options is skipped, and the
    // numeric id 5 is returned as a number. Parameters that are not an object still get an answer,
    // so the agent is not left waiting.
    const Case cases[] = {
        {{{"toolCall", {{"title", "shell"}}},
          {"options",
           {{{"kind", "allow_once"}, {"optionId", "a"}},
            reject_once,
            {{"kind", "reject_always"}, {"optionId", "x"}}}}},
         {{"optionId", "r1"}, {"outcome", "selected"}}},
        {{{"toolCall", {{"title", "shell"}}}}, {{"outcome", "cancelled"}}},
        {{{"options", {{{"kind", "allow_once"}, {"optionId", "a"}}}}}, {{"outcome", "cancelled"}}},
        {{{"options", {{{"kind", "reject_once"}}}}}, {{"outcome", "cancelled"}}},
        {{{"options", {7, {{"kind", "reject_once"}, {"optionId", 5}}}}},
         {{"optionId", 5}, {"outcome", "selected"}}},
        {"not an object", {{"outcome", "cancelled"}}},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the count of one notice below belongs to this request
        // alone.
        recorded.clear();
        auto reply = request(3, "session/request_permission", c.params);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->id, json(3));
        EXPECT_EQ(result_of(*reply), (json{{"outcome", c.outcome}})) << c.params;
        ASSERT_EQ(seen<AgentNotice>().size(), 1u);
    }
    // These events come from the last case, whose parameters hold no title, hence "something".
    EXPECT_EQ(seen<AgentNotice>()[0].message,
              "GitHub Copilot asked for permission to run \"something\", which is not one of the "
              "engine's tools. It was declined.");

    // A title of 250 characters is cut to 200 and given an ellipsis, so the agent cannot flood the
    // notice.
    recorded.clear();
    (void)request("p", "session/request_permission",
                  {{"toolCall", {{"title", std::string(250, 't')}}}});
    EXPECT_NE(seen<AgentNotice>()[0].message.find("\"" + std::string(200, 't') + "...\""),
              std::string::npos);
}

TEST_F(AgentMessagesTest, OtherRequestsGetMethodNotFound) {
    for (const char* method : {"fs/read_text_file", "terminal/create", "fs/write_text_file"}) {
        auto reply = request("id-1", method, json::object());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->id, json("id-1"));
        const auto& error = std::get<acp::AcpReply::Error>(reply->reply.outcome);
        // The code JSON-RPC reserves for a method that does not exist. File and terminal requests
        // get it too, and leave no event.
        EXPECT_EQ(error.code, -32601);
        EXPECT_EQ(error.message, "Method not found");
    }
    EXPECT_TRUE(recorded.events().empty());
}

TEST_F(AgentMessagesTest, ToolCallsStartAndFinishOnceWithTheirResults) {
    update({{"sessionUpdate", "tool_call"},
            {"toolCallId", "c1"},
            {"title", "vorlane-run_select_query"},
            {"rawInput", {{"sql", "SELECT 1"}}}});
    // A repeated id starts nothing new, and the arguments from the first message stay.
    update({{"sessionUpdate", "tool_call"},
            {"toolCallId", "c1"},
            {"title", "vorlane-run_select_query"}});
    update({{"sessionUpdate", "tool_call"}, {"toolCallId", "c2"}, {"title", "shell"}});
    // With no title the tool is simply called "tool".
    update({{"sessionUpdate", "tool_call"}, {"toolCallId", "c3"}});
    update({{"sessionUpdate", "tool_call"},
            {"toolCallId", "c4"},
            {"title", "Run subagent"},
            {"rawInput", {{"agent_type", "general-purpose"}, {"description", "count buckets"}}}});
    // The agent_type key marks a subagent call even when its value is null. With no description to
    // use, the title becomes the task.
    update({{"sessionUpdate", "tool_call"},
            {"toolCallId", "c5"},
            {"title", "Run subagent"},
            {"rawInput", {{"agent_type", nullptr}}}});
    update({{"sessionUpdate", "tool_call"}, {"toolCallId", "other"}, {"title", "x"}}, "s-2");

    const auto started = seen<ToolCallStarted>();
    // Seven messages give five starts: the repeated c1 and the call from session "s-2" do not
    // count.
    ASSERT_EQ(started.size(), 5u);
    EXPECT_EQ(started[0].tool, "run_select_query");
    EXPECT_EQ(started[0].sql, "SELECT 1");
    EXPECT_EQ(started[0].arguments, (json{{"sql", "SELECT 1"}}));
    EXPECT_EQ(started[1].tool, "shell");
    EXPECT_TRUE(started[1].arguments.is_null());
    EXPECT_EQ(started[2].tool, "tool");
    EXPECT_EQ(started[3].tool, "subagent");
    EXPECT_EQ(started[3].arguments, (json{{"task", "count buckets"}}));
    EXPECT_EQ(started[4].arguments, (json{{"task", "Run subagent"}}));
    EXPECT_EQ(state.tool_calls, 5u);

    // The texts are joined by line breaks and the entry without text is skipped, giving
    // "first\nthird". The structured content still makes a table although it has no rows.
    update({{"sessionUpdate", "tool_call_update"},
            {"toolCallId", "c1"},
            {"status", "completed"},
            {"rawOutput",
             {{"contents", {{{"text", "first"}}, {{"type", "x"}}, {{"text", "third"}}}},
              {"structuredContent", {{"rows", json::array()}}}}}});
    // c1 is already finished, so this second completion must not record another event.
    update({{"sessionUpdate", "tool_call_update"}, {"toolCallId", "c1"}, {"status", "completed"}});
    // For a failed call the message is preferred to the content.
    update({{"sessionUpdate", "tool_call_update"},
            {"toolCallId", "c2"},
            {"status", "failed"},
            {"rawOutput", {{"message", "denied"}, {"content", "ignored"}}}});
    // A call in progress stays open, and the next update names an id that never started. Neither
    // gives a finish event.
    update(
        {{"sessionUpdate", "tool_call_update"}, {"toolCallId", "c3"}, {"status", "in_progress"}});
    update(
        {{"sessionUpdate", "tool_call_update"}, {"toolCallId", "never"}, {"status", "completed"}});
    // Without rawOutput the text comes from the content blocks. Its 6100 characters are cut to
    // 6000 plus an ellipsis.
    update({{"sessionUpdate", "tool_call_update"},
            {"toolCallId", "c4"},
            {"status", "completed"},
            {"content", {{{"content", {{"text", std::string(6100, 'x')}}}}}}});

    const auto finished = seen<ToolCallFinished>();
    // These are c1, c2 and c4; c3 and c5 have not finished.
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[0].id, "c1");
    EXPECT_EQ(finished[0].text, "first\nthird");
    EXPECT_FALSE(finished[0].is_error);
    ASSERT_TRUE(finished[0].table);
    EXPECT_EQ(finished[0].table->total_rows, 0u);
    EXPECT_EQ(finished[1].text, "denied");
    EXPECT_TRUE(finished[1].is_error);
    EXPECT_FALSE(finished[1].table);
    EXPECT_EQ(finished[2].text, std::string(6000, 'x') + "...");
}

TEST_F(AgentMessagesTest, ACallReportedDoneAtOnceStartsAndFinishesTogether) {
    update({{"sessionUpdate", "tool_call"},
            {"toolCallId", "c1"},
            {"title", "vorlane-list_providers"},
            {"status", "completed"},
            {"rawOutput", {{"content", "aws"}}}});
    // One message gives two events, and the start has to come first because the finish refers to
    // it by id.
    const auto events = recorded.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ToolCallStarted>(events[0]));
    EXPECT_EQ(std::get<ToolCallFinished>(events[1]).text, "aws");
}

TEST_F(AgentMessagesTest, MessageChunksCountStepsAndInformationalLinesBecomeNotices) {
    // The id is left out entirely when not given, because chunks without one are handled
    // differently from the model's own text.
    const auto chunk = [](std::optional<std::string> id, std::string text) {
        json update = {{"sessionUpdate", "agent_message_chunk"},
                       {"content", {{"type", "text"}, {"text", std::move(text)}}}};
        if (id)
            update["messageId"] = *id;
        return update;
    };
    update(chunk("m1", "Hel"));
    update({{"sessionUpdate", "tool_call"}, {"toolCallId", "c1"}, {"title", "x"}});
    update(chunk("m1", "lo"));
    update(chunk("m2", " again"));
    // Without an id, "Info:" lines are trimmed, lose their prefix and become notices. The
    // "Disabled tools:" line, the empty "Info:" and the blank chunk yield neither a notice nor
    // text.
    update(chunk(std::nullopt, "  Info: ready \n"));
    update(chunk(std::nullopt, "Disabled tools: shell"));
    update(chunk(std::nullopt, "Info: "));
    update(chunk(std::nullopt, "   "));
    update({{"sessionUpdate", "agent_message_chunk"}, {"messageId", "m3"}});

    // Steps count distinct message ids that bring text. m1 opens step 1 and continues it after the
    // tool call, and m2 opens step 2. The chunks without an id and the empty m3 add nothing.
    EXPECT_EQ(state.steps, 2u);
    EXPECT_EQ(seen<ToolCallStarted>()[0].step, 1u);
    const auto deltas = seen<AssistantDelta>();
    ASSERT_EQ(deltas.size(), 3u);
    EXPECT_EQ(deltas[1].id, "m1");
    EXPECT_EQ(deltas[1].text, "lo");
    ASSERT_EQ(seen<AgentNotice>().size(), 1u);
    EXPECT_EQ(seen<AgentNotice>()[0].message, "GitHub Copilot: ready");
}

TEST_F(AgentMessagesTest, SubagentsAreNamedOnceHiddenAndLimited) {
    // The agent id in _meta marks an update as coming from a subagent. It is seen here before any
    // start event, so the subagent is registered under a numbered name.
    const json meta = {{"github.com/copilot", {{"agentId", "sub-a"}}}};
    update({{"sessionUpdate", "agent_message_chunk"},
            {"messageId", "m9"},
            {"_meta", meta},
            {"content", {{"type", "text"}, {"text", "hidden"}}}});
    EXPECT_TRUE(seen<AssistantDelta>().empty());
    EXPECT_EQ(state.subagents.at("sub-a"), "subagent 1");

    const auto started = [&](std::string id, json data) {
        notify("github.com/copilot/sessionEvent", {{"sessionId", "s-1"},
                                                   {"type", "subagent.started"},
                                                   {"agentId", std::move(id)},
                                                   {"data", std::move(data)}});
    };
    // The name given first is kept, so events already labelled "subagent 1" still match later
    // ones.
    started("sub-a", {{"agentDisplayName", "Explorer"}});
    EXPECT_EQ(state.subagents.at("sub-a"), "subagent 1");
    // The name is trimmed before it is cut: 45 letters become 40 plus an ellipsis.
    started("sub-b", {{"agentDisplayName", "  " + std::string(45, 'n') + " "}});
    EXPECT_EQ(state.subagents.at("sub-b"), std::string(40, 'n') + "...");
    // A blank name falls back to a number, which is the subagent's place among all of them and not
    // only among the unnamed.
    started("sub-c", {{"agentDisplayName", "   "}});
    EXPECT_EQ(state.subagents.at("sub-c"), "subagent 3");
    // Neither a foreign session nor another vendor's method may register a subagent, so the count
    // stays at three.
    notify("github.com/copilot/sessionEvent",
           {{"sessionId", "s-2"}, {"type", "subagent.started"}, {"agentId", "elsewhere"}});
    notify("other.vendor/sessionEvent",
           {{"sessionId", "s-1"}, {"type", "subagent.started"}, {"agentId", "elsewhere"}});
    EXPECT_EQ(state.subagents.size(), 3u);

    // Unlike its text, a subagent's tool call is shown, labelled with the subagent's name.
    update({{"sessionUpdate", "tool_call"},
            {"toolCallId", "c1"},
            {"title", "vorlane-run_select_query"},
            {"_meta", meta}});
    EXPECT_EQ(seen<ToolCallStarted>()[0].agent, "subagent 1");
    EXPECT_FALSE(state.stop_notice);

    // Nine more on top of three make twelve, which is still allowed. The next one sets the stop
    // notice.
    for (int i = 4; i <= 12; ++i)
        started("sub-" + std::to_string(i), json::object());
    EXPECT_FALSE(state.stop_notice);
    started("sub-13", json::object());
    const std::string limit =
        "Stopped: GitHub Copilot started more than 12 subagents in one turn. Ask for less at "
        "once, or turn subagents off in Settings.";
    EXPECT_EQ(state.stop_notice, limit);
    // This nested start would be a reason to stop by itself, but the first notice is kept. The
    // subagent is still registered.
    started("sub-14", {{"parentId", "sub-a"}});
    EXPECT_EQ(state.stop_notice, limit);
    EXPECT_TRUE(state.subagents.contains("sub-14"));
}

TEST_F(AgentMessagesTest, ANestedSubagentStopsTheTurn) {
    // A null parentId counts as no parent, so this is an ordinary subagent of the main agent.
    notify("github.com/copilot/sessionEvent", {{"sessionId", "s-1"},
                                               {"type", "subagent.started"},
                                               {"agentId", "child"},
                                               {"data", {{"parentId", nullptr}}}});
    EXPECT_FALSE(state.stop_notice);
    // Here parentId names another subagent, which stops the turn at once, although only two have
    // started.
    notify("github.com/copilot/sessionEvent", {{"sessionId", "s-1"},
                                               {"type", "subagent.started"},
                                               {"agentId", "grandchild"},
                                               {"data", {{"parentId", "child"}}}});
    EXPECT_EQ(state.stop_notice,
              "Stopped: a GitHub Copilot subagent started a subagent of its own, which usually "
              "means it could not do what it was asked. Ask again in smaller steps, or turn "
              "subagents off in Settings.");
}

}  // namespace
}  // namespace vorlane::agent::delegate
