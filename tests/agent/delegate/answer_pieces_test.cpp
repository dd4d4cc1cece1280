/*
 * Checks how a streamed answer piece takes in the pieces that wait right behind it. The helpers
 * build session/update notifications, and the tests push some into an acp message queue, then pass
 * a first message and the receiver to join_waiting_pieces. The outcome shows in two places: the
 * text the first message has grown to, and the messages the queue still holds. The turn state is
 * given just a session id, which a piece must match to be joined.
 */
#include "agent/delegate/answer_pieces.hpp"

#include <gtest/gtest.h>

namespace vorlane::agent::delegate {
namespace {

using nlohmann::json;

json piece_update(std::string id, std::string text) {
    return {{"sessionUpdate", "agent_message_chunk"},
            {"messageId", std::move(id)},
            {"content", {{"type", "text"}, {"text", std::move(text)}}}};
}

acp::AgentMessage update(json body, std::string session = "s-1") {
    return acp::AgentNotification{"session/update",
                                  {{"sessionId", std::move(session)}, {"update", std::move(body)}}};
}

acp::AgentMessage piece(std::string id, std::string text) {
    return update(piece_update(std::move(id), std::move(text)));
}

std::string text_of(const acp::AgentMessage& message) {
    return std::get<acp::AgentNotification>(message).params["update"]["content"]["text"];
}

TEST(AnswerPieces, OnlyPiecesOfTheSameMessageWaitingRightBehindAreJoined) {
    // Same session and same message id as the first piece, so the agentId under _meta is the one
    // thing that keeps this text out.
    json from_subagent = piece_update("m1", "hidden");
    from_subagent["_meta"] = {{"github.com/copilot", {{"agentId", "sub-1"}}}};
    json without_id = piece_update("m1", "Info: line");
    without_id.erase("messageId");
    struct Case {
        const char* name;
        std::vector<acp::AgentMessage> behind;
        std::string joined;
        std::size_t left;  // messages still queued after the joining
    };
    // The first message that does not fit ends the joining, even if a fitting one follows. In
    // "another message", "b" joins to give "ab", then m2 stops it, so "c" and "d" both stay
    // although "d" is m1 again.
    const Case cases[] = {
        {"the same message", {piece("m1", "b"), piece("m1", "c")}, "abc", 0},
        {"another message", {piece("m1", "b"), piece("m2", "c"), piece("m1", "d")}, "ab", 2},
        {"another session", {update(piece_update("m1", "b"), "s-2"), piece("m1", "c")}, "a", 2},
        {"a subagent's piece", {update(from_subagent), piece("m1", "c")}, "a", 2},
        {"an informational line", {update(without_id), piece("m1", "c")}, "a", 2},
        {"a tool call",
         {update({{"sessionUpdate", "tool_call"}, {"toolCallId", "c1"}}), piece("m1", "c")},
         "a",
         2},
        {"a request", {acp::AgentRequest{json(1), "session/update", {}}, piece("m1", "c")}, "a", 2},
    };
    DelegatedTurnState state;
    state.session_id = "s-1";
    for (const auto& c : cases) {
        auto [sender, receiver] = acp::message_queue();
        for (const auto& message : c.behind)
            sender.push(message);
        auto first = piece("m1", "a");
        join_waiting_pieces(state, first, receiver);
        EXPECT_EQ(text_of(first), c.joined) << c.name;
        // The message that stopped the joining has to be still in the queue, so it is counted too;
        // one popped and dropped would give 1 here instead of 2.
        std::size_t left = 0;
        while (receiver.try_pop())
            ++left;
        EXPECT_EQ(left, c.left) << c.name;
    }
}

TEST(AnswerPieces, WhatIsNoPieceTakesNothingFromTheQueue) {
    DelegatedTurnState state;
    state.session_id = "s-1";
    auto [sender, receiver] = acp::message_queue();
    sender.push(piece("m1", "b"));
    // The message ids match, but the first message belongs to s-2 while the state is for s-1, so
    // the waiting "b" must be neither joined nor lost.
    auto other_session = update(piece_update("m1", "a"), "s-2");
    join_waiting_pieces(state, other_session, receiver);
    EXPECT_EQ(text_of(other_session), "a");
    auto next = receiver.try_pop();
    ASSERT_TRUE(next);
    EXPECT_EQ(text_of(*next), "b");
}

}  // namespace
}  // namespace vorlane::agent::delegate
