/*
 * Checks the Anthropic request builder, reply reader, error reader and fallback choice against
 * tables in one JSON fixture. The request, reply and error tables go through shared check
 * functions that take the function under test as an argument. The fallback table is looped over
 * here, and the last test feeds a parsed reply back into a request.
 */
#include "agent/backends/anthropic/anthropic_wire.hpp"
#include "fixture_cases.hpp"
#include "fixture_records.hpp"

#include <gtest/gtest.h>

using namespace vorlane::agent::backends;
using namespace vorlane::backends_test;

namespace {

const nlohmann::ordered_json& fixture() {
    static const auto loaded = load_fixture("anthropic.json");
    return loaded;
}

}  // namespace

TEST(AnthropicWire, RequestBodies) {
    check_request_cases(fixture()["requests"], build_anthropic_body);
}

TEST(AnthropicWire, OnlyTheListedModelsTakeTheServerSideFallback) {
    for (const auto& c : fixture()["fallback"]) {
        const std::string model = c["model"];
        EXPECT_EQ(uses_server_fallback(model), c["uses"].get<bool>()) << model;
    }
}

TEST(AnthropicWire, Replies) {
    check_reply_cases(fixture()["replies"], read_anthropic_reply);
}

TEST(AnthropicWire, ErrorMessages) {
    check_error_cases(fixture()["errors"], anthropic_error_message);
}

TEST(AnthropicWire, AnEmptyReplyGoesBackAsNoReply) {
    const auto reply = read_anthropic_reply(nlohmann::json::parse(R"({"content":[]})"));
    ASSERT_TRUE(reply);
    // Text, tool calls and raw value are carried over just as they were read, so the builder gets
    // a turn with nothing in it.
    const std::vector<ChatMessage> conversation = {
        UserMessage{"q"}, AssistantMessage{reply->text, reply->tool_calls, reply->raw}};
    const std::string system;
    const std::vector<ToolSpec> tools;
    const auto body = build_anthropic_body("m", BackendRequest{system, conversation, tools});
    // Index 0 is the user's turn; the empty assistant turn after it must carry placeholder text,
    // not an empty content list.
    EXPECT_EQ(
        body["messages"][1],
        nlohmann::json::parse(
            R"json({"content":[{"text":"(no reply)","type":"text"}],"role":"assistant"})json"));
}
