/*
 * Compares the OpenAI request writer and reply reader with cases from a JSON fixture, then joins
 * the two in one conversation. The fixture's requests, replies and errors arrays each drive one
 * test, and the trace names the case that failed. A case added to one of these arrays is therefore
 * run without a change here.
 */
#include "agent/backends/openai/openai_wire.hpp"
#include "core/json_write.hpp"
#include "fixture_records.hpp"

#include <gtest/gtest.h>

using namespace vorlane::agent::backends;
using namespace vorlane::backends_test;

namespace {

// Loads the fixture at the first call and returns the same object afterwards. The ordered type
// keeps the keys as they stand in the file.
const nlohmann::ordered_json& fixture() {
    static const auto loaded = load_fixture("openai.json");
    return loaded;
}

}  // namespace

TEST(OpenAiRequestBody, MatchesTheWireFormOfEachCase) {
    for (const auto& c : fixture()["requests"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        const std::string system = c["system"];
        const auto messages = read_messages(c["messages"]);
        // A case without tools stands for an empty list.
        const auto tools = read_tools(c.value("tools", nlohmann::ordered_json::array()));
        const auto body = openai_request_body(c["model"].get<std::string>(),
                                              BackendRequest{system, messages, tools});
        // Text is compared, not JSON values, so the order of the keys counts as well.
        EXPECT_EQ(vorlane::core::to_compact_json(body), wire_text(c["body"]));
    }
}

TEST(OpenAiReply, ReadsEachCase) {
    for (const auto& c : fixture()["replies"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        const auto read = read_openai_reply(sorted(c["reply"]));
        const auto actual = read ? reply_form(*read) : error_form(read.error());
        EXPECT_EQ(actual, complete_expectation(c["expect"])) << actual.dump();
    }
}

TEST(OpenAiErrorMessage, FindsTheErrorStringOrItsMessage) {
    for (const auto& c : fixture()["errors"]) {
        SCOPED_TRACE(c["body"].dump());
        const auto message = openai_error_message(sorted(c["body"]));
        // A null in the fixture means that no message may be found.
        if (c["message"].is_null())
            EXPECT_FALSE(message.has_value());
        else
            EXPECT_EQ(message, c["message"].get<std::string>());
    }
}

TEST(OpenAiReply, RawCopyAnswersTheMadeIdsInTheNextRequest) {
    // The tool call carries no id, so the reader has to make one.
    const auto reply = read_openai_reply(nlohmann::json::parse(
        R"({"choices":[{"message":{"tool_calls":[{"function":{"name":"t","arguments":"{}"}}]}}]})"));
    ASSERT_TRUE(reply);
    const std::vector<ChatMessage> conversation = {
        UserMessage{"q"}, AssistantMessage{reply->text, reply->tool_calls, reply->raw},
        ToolResultsMessage{{{reply->tool_calls[0].id, "t", "ok", false}}}};
    const std::string system;
    const std::vector<ToolSpec> tools;
    const auto body = openai_request_body("m", BackendRequest{system, conversation, tools});
    // The made id must appear both in the assistant turn, built with the raw reply, and in the
    // tool result, or the answer could not be matched to its call.
    EXPECT_EQ(body["messages"][1]["tool_calls"][0]["id"], "call_1");
    EXPECT_EQ(body["messages"][2]["tool_call_id"], "call_1");
}
