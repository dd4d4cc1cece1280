/*
 * Pins down the exact text and JSON produced for inference errors, stop reasons and token usage.
 * The JSON tests compare dumped strings, so key order counts as well as content. The usage tests
 * keep a count that was not reported apart from a count of zero, both when writing and when
 * adding.
 */
#include "agent/backends/model_backend.hpp"
#include "agent/records_json.hpp"

#include <gtest/gtest.h>

using namespace vorlane::agent;
using namespace vorlane::agent::backends;
using Kind = InferenceError::Kind;

TEST(InferenceErrorText, PutsTheDetailUnchangedInsideTheFinalParentheses) {
    // The details are awkward on purpose: one ends in a space, one has its own full stops, and one
    // holds "{}" and "{0}", which would be replaced or raise an error if the detail were used as a
    // format string.
    const std::pair<InferenceError, std::string> cases[] = {
        {{Kind::KeyRejected, "HTTP 401: bad"},
         "The inference provider rejected the API key. Check it in Settings. (HTTP 401: bad)"},
        {{Kind::RateLimited, "HTTP 429: slow"},
         "The inference provider is rate limiting or out of quota. (HTTP 429: slow)"},
        {{Kind::Unavailable, "HTTP 503: "},
         "The inference provider is unavailable. Try again shortly. (HTTP 503: )"},
        {{Kind::Rejected, "No model is set. Choose one in Settings."},
         "The inference provider rejected the request. (No model is set. Choose one in Settings.)"},
        {{Kind::Unreachable, "could not connect"},
         "Could not reach the inference provider. (could not connect)"},
        {{Kind::UnreadableReply, " {} {0} "},
         "The inference provider sent a reply that could not be read. ( {} {0} )"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(inference_error_text(error), text);
        EXPECT_EQ(inference_error_to_string(error), text);
    }
}

TEST(RecordsJson, StopReasonsCarryADetailOnlyForRefusedAndOther) {
    using K = StopReason::Kind;
    // With no detail the key is left out altogether, not written as null.
    EXPECT_EQ(stop_reason_json({K::EndTurn, std::nullopt}).dump(), R"({"kind":"endTurn"})");
    EXPECT_EQ(stop_reason_json({K::ToolUse, std::nullopt}).dump(), R"({"kind":"toolUse"})");
    EXPECT_EQ(stop_reason_json({K::MaxTokens, std::nullopt}).dump(), R"({"kind":"maxTokens"})");
    EXPECT_EQ(stop_reason_json({K::Refused, "no"}).dump(), R"({"kind":"refused","detail":"no"})");
    EXPECT_EQ(stop_reason_json({K::Other, "step limit"}).dump(),
              R"({"kind":"other","detail":"step limit"})");
}

TEST(RecordsJson, UsageWritesUnreportedCountsAsNull) {
    // Null means that the provider gave no count, while the 0 beside it is a reported value.
    EXPECT_EQ(token_usage_json({5, std::nullopt, 0}).dump(),
              R"({"inputTokens":5,"outputTokens":null,"cachedInputTokens":0})");
}

TEST(RecordsJson, UsageAddsFieldByField) {
    TokenUsage sum;
    // Input goes from absent to 10 to 11, and output from 3, unchanged by an absent count, to 5.
    // The cached count is absent in all three additions, so it stays absent and does not become 0.
    add_usage(sum, {std::nullopt, 3, std::nullopt});
    EXPECT_EQ(sum, (TokenUsage{std::nullopt, 3, std::nullopt}));
    add_usage(sum, {10, std::nullopt, std::nullopt});
    add_usage(sum, {1, 2, std::nullopt});
    EXPECT_EQ(sum, (TokenUsage{11, 5, std::nullopt}));
}
