// An echoed API key in what the program keeps of a reply: replaced by "[key]" when the key has
// eight characters or more, left alone otherwise.
#include "agent/backends/key_redaction.hpp"

#include <gtest/gtest.h>

using namespace vorlane::agent;
using namespace vorlane::agent::backends;

namespace {

// Every occurrence is replaced, as the first row's two show. Seven accented letters take 14 bytes,
// so counting bytes would wrongly redact that row. The key is not trimmed either: eight spaces
// count as a full key.
TEST(KeyRedaction, OnlyKeysOfEightCharactersOrMoreAreReplaced) {
    const struct {
        std::string text;
        std::optional<std::string> key;
        std::string redacted;
    } cases[] = {
        {"x sk-12345678 y sk-12345678", "sk-12345678", "x [key] y [key]"},
        {"12345678", "12345678", "[key]"},
        {"1234567", "1234567", "1234567"},
        {"table a b c", "a", "table a b c"},
        {"keykey", "key", "keykey"},
        // Characters, not bytes: seven two-byte letters are a short key, eight are not.
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
        {"<\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9>",
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "<[key]>"},
        {"no key here", std::nullopt, "no key here"},
        {"        ", "        ", "[key]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redact_key(c.text, c.key), c.redacted) << c.text;
}

// Redaction has to reach the text, the stop detail and the tool call arguments. The raw copy stays
// as received, because it is what the backends send back in the next request.
TEST(KeyRedaction, AReplyKeepsNoEchoOutsideTheProvidersOwnCopy) {
    const std::string key = "sk-live-5f3c9a";
    ModelReply reply;
    reply.text = "Your key is sk-live-5f3c9a.";
    // The key sits inside a longer string, as an object key and as an array element two levels
    // down, so the walk must recurse and rename object keys as well as change values. The number
    // has to come through as it was.
    reply.tool_calls = {
        {"call_1", "run_select_query", nlohmann::json::parse(R"({"sql": "SELECT 'sk-live-5f3c9a'",
                                                   "nested": [{"sk-live-5f3c9a": ["sk-live-5f3c9a"]}],
                                                   "n": 1})")}};
    reply.stop = {StopReason::Kind::Refused, "The model declined this request: sk-live-5f3c9a"};
    reply.raw = nlohmann::json{{"content", "sk-live-5f3c9a"}};

    const ModelReply redacted = redact_reply(reply, key);
    EXPECT_EQ(redacted.text, "Your key is [key].");
    EXPECT_EQ(redacted.tool_calls[0].arguments, nlohmann::json::parse(R"({"sql": "SELECT '[key]'",
                                                       "nested": [{"[key]": ["[key]"]}], "n": 1})"));
    EXPECT_EQ(redacted.tool_calls[0].id, "call_1");
    EXPECT_EQ(redacted.stop.detail, "The model declined this request: [key]");
    EXPECT_EQ(redacted.raw, reply.raw);

    // "sk-live" occurs in the text and the arguments but has only seven characters, one below the
    // limit, so nothing is replaced.
    const ModelReply short_key = redact_reply(reply, std::string("sk-live"));
    EXPECT_EQ(short_key.text, reply.text);
    EXPECT_EQ(short_key.tool_calls, reply.tool_calls);
}

}  // namespace
