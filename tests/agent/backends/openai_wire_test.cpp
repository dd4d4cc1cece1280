/*
 * Checks the OpenAI request bodies, replies and error messages against cases from openai.json,
 * using the checkers shared with the other backends. The last test joins both directions by hand.
 * It parses a reply whose tool call has no id, then builds the next request from it.
 */
#include "agent/backends/openai/openai_wire.hpp"
#include "fixture_cases.hpp"
#include "fixture_records.hpp"

#include <gtest/gtest.h>

using namespace vorlane::agent::backends;
using namespace vorlane::backends_test;

namespace {

const nlohmann::ordered_json& fixture() {
    static const auto loaded = load_fixture("openai.json");
    return loaded;
}

}  // namespace

TEST(OpenAiWire, RequestBodies) {
    // Unlike the Gemini body, this one takes the model as an argument.
    check_request_cases(fixture()["requests"], [](const std::string& model, const auto& request) {
        return openai_request_body(model, request);
    });
}

TEST(OpenAiWire, Replies) {
    check_reply_cases(fixture()["replies"], read_openai_reply);
}

TEST(OpenAiWire, ErrorMessages) {
    check_error_cases(fixture()["errors"], openai_error_message);
}

TEST(OpenAiWire, RawCopyCarriesTheMadeIdsThatTheNextRequestAnswers) {
    const auto reply = read_openai_reply(nlohmann::json::parse(
        R"({"choices":[{"message":{"tool_calls":[{"function":{"name":"t","arguments":"{}"}}]}}]})"));
    ASSERT_TRUE(reply);
    const std::vector<ChatMessage> conversation = {
        UserMessage{"q"}, AssistantMessage{reply->text, reply->tool_calls, reply->raw},
        ToolResultsMessage{{{reply->tool_calls[0].id, "t", "ok", false}}}};
    const std::string system;
    const std::vector<ToolSpec> tools;
    const auto body = openai_request_body("m", BackendRequest{system, conversation, tools});
    // The raw copy is what goes back as the assistant message, so the made id has to be written
    // into it as well. Without that, tool_call_id below would answer a call that the request does
    // not contain.
    EXPECT_EQ(body["messages"][1]["tool_calls"][0]["id"], "call_1");
    EXPECT_EQ(body["messages"][2]["tool_call_id"], "call_1");
}
