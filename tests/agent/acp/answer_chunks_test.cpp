/*
 * Checks how streamed text chunks are merged, first pairwise with join_chunk and then in the
 * message queue. A join appends the later text to the earlier message and returns true; a refusal
 * returns false and leaves the earlier message as it was. The queue relies on this to hand a
 * reader fewer, longer chunks without changing the order of messages.
 */
#include "agent/acp/answer_chunks.hpp"
#include "agent/acp/message_queue.hpp"

#include <gtest/gtest.h>

namespace vorlane::agent::acp {
namespace {

using nlohmann::json;

// Builds the bare update body, so that a test can remove or change one field before update wraps
// it into a notification.
json chunk_update(std::string id, std::string text) {
    return {{"sessionUpdate", "agent_message_chunk"},
            {"messageId", std::move(id)},
            {"content", {{"type", "text"}, {"text", std::move(text)}}}};
}

AgentMessage update(json body, std::string session = "s-1") {
    return AgentNotification{"session/update",
                             {{"sessionId", std::move(session)}, {"update", std::move(body)}}};
}

AgentMessage chunk(std::string id, std::string text) {
    return update(chunk_update(std::move(id), std::move(text)));
}

// Use it for text chunks alone: std::get throws for a request, and the const operator[] requires
// the keys to exist.
std::string text_of(const AgentMessage& message) {
    return std::get<AgentNotification>(message).params["update"]["content"]["text"];
}

TEST(AnswerChunks, OnlyAChunkOfTheSameMessageAndSessionJoinsAnother) {
    json from_subagent = chunk_update("m1", "b");
    from_subagent["_meta"] = {{"github.com/copilot", {{"agentId", "sub-1"}}}};
    json without_id = chunk_update("m1", "b");
    without_id.erase("messageId");
    json image = chunk_update("m1", "b");
    image["content"] = {{"type", "image"}};
    struct Case {
        const char* name;
        AgentMessage later;
        bool joined;
    };
    // Each refused case departs from a chunk that would join: another message id or session, a
    // subagent mark, no message id, no text, or a message of another sort. The request even has
    // the same method and params, so the kind of message counts as well.
    const Case cases[] = {
        {"the same message", chunk("m1", "b"), true},
        {"another message", chunk("m2", "b"), false},
        {"another session", update(chunk_update("m1", "b"), "s-2"), false},
        {"a subagent's chunk", update(from_subagent), false},
        {"an informational line", update(without_id), false},
        {"a chunk without text", update(image), false},
        {"a tool call", update({{"sessionUpdate", "tool_call"}, {"toolCallId", "c1"}}), false},
        {"a request",
         AgentRequest{json(1), "session/update",
                      std::get<AgentNotification>(chunk("m1", "b")).params},
         false},
        {"another method", AgentNotification{"session/other", {}}, false},
    };
    for (const auto& c : cases) {
        // Made anew for each case because a join changes its first argument.
        auto earlier = chunk("m1", "a");
        EXPECT_EQ(join_chunk(earlier, c.later), c.joined) << c.name;
        EXPECT_EQ(text_of(earlier), c.joined ? "ab" : "a") << c.name;
        // Joining goes one way: a chunk never joins what is no chunk.
        auto reversed = c.later;
        // The roles are swapped here, on a copy since the table is const. In the first case "b"
        // takes in "c"; in the others the refusal holds in this direction too.
        EXPECT_EQ(join_chunk(reversed, chunk("m1", "c")), c.joined) << c.name;
    }
}

TEST(AnswerChunks, TheQueueJoinsOnlyChunksThatStillWaitSideBySide) {
    auto [sender, receiver] = message_queue();
    // "a" and "b" lie side by side and become "ab". The tool call separates them from "c" and "d",
    // which become "cd" although the message id is the same; joining across it would move text
    // past the tool call.
    sender.push(chunk("m1", "a"));
    sender.push(chunk("m1", "b"));
    sender.push(update({{"sessionUpdate", "tool_call"}, {"toolCallId", "c1"}}));
    sender.push(chunk("m1", "c"));
    sender.push(chunk("m1", "d"));
    auto first = receiver.try_pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(text_of(*first), "ab");
    ASSERT_TRUE(receiver.try_pop());  // the tool call
    // Taken off the queue, a chunk no longer grows.
    auto third = receiver.try_pop();
    // Pushed after "cd" was taken, so it finds no neighbour and comes out alone as "e".
    sender.push(chunk("m1", "e"));
    ASSERT_TRUE(third);
    EXPECT_EQ(text_of(*third), "cd");
    auto last = receiver.try_pop();
    ASSERT_TRUE(last);
    EXPECT_EQ(text_of(*last), "e");
    EXPECT_FALSE(receiver.try_pop());
}

}  // namespace
}  // namespace vorlane::agent::acp
