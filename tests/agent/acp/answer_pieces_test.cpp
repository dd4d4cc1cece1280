/*
 * Checks when two pieces of streamed answer text may become one message, both through join_piece
 * itself and through the queue that holds them. On success the earlier piece grows by the later
 * text; otherwise it keeps its own. Pieces that wait next to each other are merged, while other
 * messages between them keep their place and part the text.
 */
#include "agent/acp/answer_pieces.hpp"
#include "agent/acp/message_queue.hpp"

#include <gtest/gtest.h>

namespace vorlane::agent::acp {
namespace {

using nlohmann::json;

// Returns the update without its envelope, which lets a test edit single fields and then pass the
// body to update.
json piece_update(std::string id, std::string text) {
    return {{"sessionUpdate", "agent_message_chunk"},
            {"messageId", std::move(id)},
            {"content", {{"type", "text"}, {"text", std::move(text)}}}};
}

AgentMessage update(json body, std::string session = "s-1") {
    return AgentNotification{"session/update",
                             {{"sessionId", std::move(session)}, {"update", std::move(body)}}};
}

AgentMessage piece(std::string id, std::string text) {
    return update(piece_update(std::move(id), std::move(text)));
}

// The message must be a notification with a text in its content; it is not meant for the tool call
// or the image case.
std::string text_of(const AgentMessage& message) {
    return std::get<AgentNotification>(message).params["update"]["content"]["text"];
}

TEST(AnswerPieces, OnlyAPieceOfTheSameMessageAndSessionJoinsAnother) {
    json from_subagent = piece_update("m1", "b");
    from_subagent["_meta"] = {{"github.com/copilot", {{"agentId", "sub-1"}}}};
    json without_id = piece_update("m1", "b");
    without_id.erase("messageId");
    json image = piece_update("m1", "b");
    image["content"] = {{"type", "image"}};
    struct Case {
        const char* name;
        AgentMessage later;
        bool joined;
    };
    // The first case is the one that joins. The others each break one condition: message id,
    // session, origin, presence of an id, presence of text, update kind, message kind or method. A
    // new condition in join_piece needs a row here.
    const Case cases[] = {
        {"the same message", piece("m1", "b"), true},
        {"another message", piece("m2", "b"), false},
        {"another session", update(piece_update("m1", "b"), "s-2"), false},
        {"a subagent's piece", update(from_subagent), false},
        {"an informational line", update(without_id), false},
        {"a piece without text", update(image), false},
        {"a tool call", update({{"sessionUpdate", "tool_call"}, {"toolCallId", "c1"}}), false},
        {"a request",
         AgentRequest{json(1), "session/update",
                      std::get<AgentNotification>(piece("m1", "b")).params},
         false},
        {"another method", AgentNotification{"session/other", {}}, false},
    };
    for (const auto& c : cases) {
        auto earlier = piece("m1", "a");
        EXPECT_EQ(join_piece(earlier, c.later), c.joined) << c.name;
        // The text is compared as well as the return value, so a refusal that had already appended
        // "b" would be noticed.
        EXPECT_EQ(text_of(earlier), c.joined ? "ab" : "a") << c.name;
        // Joining goes one way: a piece never joins what is no piece.
        auto reversed = c.later;
        // Tries the table's message as the earlier one. The copy is needed because a successful
        // join writes into it.
        EXPECT_EQ(join_piece(reversed, piece("m1", "c")), c.joined) << c.name;
    }
}

TEST(AnswerPieces, TheQueueJoinsOnlyPiecesThatStillWaitSideBySide) {
    auto [sender, receiver] = message_queue();
    // Five pushes lead to three messages at first: "ab", the tool call and "cd". The tool call
    // ends the first run, so the order of text and tool calls is preserved for the reader.
    sender.push(piece("m1", "a"));
    sender.push(piece("m1", "b"));
    sender.push(update({{"sessionUpdate", "tool_call"}, {"toolCallId", "c1"}}));
    sender.push(piece("m1", "c"));
    sender.push(piece("m1", "d"));
    auto first = receiver.try_pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(text_of(*first), "ab");
    ASSERT_TRUE(receiver.try_pop());  // the tool call
    // Taken off the queue, a piece no longer grows.
    auto third = receiver.try_pop();
    // The earlier piece has left the queue and belongs to the reader, so "e" becomes a message of
    // its own and "cd" stays as it is.
    sender.push(piece("m1", "e"));
    ASSERT_TRUE(third);
    EXPECT_EQ(text_of(*third), "cd");
    auto last = receiver.try_pop();
    ASSERT_TRUE(last);
    EXPECT_EQ(text_of(*last), "e");
    // The queue is empty now, which shows that no joined piece was also kept as a separate
    // message.
    EXPECT_FALSE(receiver.try_pop());
}

}  // namespace
}  // namespace vorlane::agent::acp
