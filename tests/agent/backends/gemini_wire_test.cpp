/*
 * Checks how the Gemini backend builds request bodies and model paths and reads replies and
 * errors. Most tests run cases from gemini.json through checkers shared with other backends,
 * passing in the Gemini function under test. Two build their input by hand: one for the
 * reclassifying of errors, one that puts a parsed reply back into a conversation to see which tool
 * call ids reach the next request.
 */
#include "agent/backends/gemini/gemini_wire.hpp"
#include "fixture_cases.hpp"
#include "fixture_records.hpp"

#include <gtest/gtest.h>

using namespace vorlane::agent::backends;
using namespace vorlane::backends_test;

namespace {

// The static local is loaded on first use and lives until the program ends, so references into it
// stay valid in every test.
const nlohmann::ordered_json& fixture() {
    static const auto loaded = load_fixture("gemini.json");
    return loaded;
}

}  // namespace

TEST(GeminiWire, RequestBodies) {
    // The model argument goes unused because gemini_request_body takes only the request. The model
    // id is tested separately, as part of the path.
    check_request_cases(fixture()["requests"], [](const std::string&, const auto& request) {
        return gemini_request_body(request);
    });
}

TEST(GeminiWire, ModelIdsLoseLeadingModelsPrefixesAndAreEncodedForThePath) {
    for (const auto& c : fixture()["modelPaths"])
        EXPECT_EQ(gemini_model_path(c["model"].get<std::string>()), c["path"].get<std::string>());
}

TEST(GeminiWire, Replies) {
    check_reply_cases(fixture()["replies"], read_gemini_reply);
}

TEST(GeminiWire, ErrorMessages) {
    check_error_cases(fixture()["errors"], gemini_error_message);
}

TEST(GeminiWire, ARejectedRequestNamingTheApiKeyIsAKeyRejection) {
    using Kind = InferenceError::Kind;
    struct Case {
        InferenceError in;
        Kind out;
    };
    // Only a Rejected error whose detail holds "API key" in exactly that case becomes KeyRejected.
    // The lower-case row stays Rejected, and the 429 row keeps RateLimited although its text names
    // the key.
    const Case cases[] = {
        {{Kind::Rejected, "HTTP 400: INVALID_ARGUMENT API key not valid."}, Kind::KeyRejected},
        {{Kind::Rejected, "HTTP 400: INVALID_ARGUMENT api key not valid."}, Kind::Rejected},
        {{Kind::Rejected, "HTTP 404: model not found"}, Kind::Rejected},
        {{Kind::RateLimited, "HTTP 429: API key quota"}, Kind::RateLimited},
        {{Kind::KeyRejected, "HTTP 403: forbidden"}, Kind::KeyRejected},
    };
    for (const auto& c : cases) {
        const auto out = gemini_exchange_error(c.in);
        EXPECT_EQ(out.kind, c.out) << c.in.detail;
        EXPECT_EQ(out.detail, c.in.detail);
    }
}

TEST(GeminiWire, MadeIdsAreNeverSentBackButProviderIdsAre) {
    // The first call carries the provider's id "fc_1". The second has none, so the reader makes
    // one for it.
    const auto reply = read_gemini_reply(nlohmann::json::parse(
        R"({"candidates":[{"content":{"parts":[{"functionCall":{"name":"a","id":"fc_1"}},
            {"functionCall":{"name":"b"}}]}}]})"));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->tool_calls.size(), 2u);
    const std::vector<ChatMessage> conversation = {
        UserMessage{"q"}, AssistantMessage{reply->text, reply->tool_calls, reply->raw},
        ToolResultsMessage{{{reply->tool_calls[0].id, "a", "1", false},
                            {reply->tool_calls[1].id, "b", "2", false}}}};
    const std::string system;
    const std::vector<ToolSpec> tools;
    const auto body = gemini_request_body(BackendRequest{system, conversation, tools});
    // The assistant turn is sent back as the raw copy, where the second call still has no id. Its
    // result therefore has to omit the made id too.
    EXPECT_EQ(body["contents"][1], *reply->raw);
    EXPECT_FALSE(body["contents"][1]["parts"][1]["functionCall"].contains("id"));
    EXPECT_EQ(body["contents"][2]["parts"][0]["functionResponse"]["id"], "fc_1");
    EXPECT_FALSE(body["contents"][2]["parts"][1]["functionResponse"].contains("id"));
}
