// Framing and routing of MCP messages, without I/O.
#include <gtest/gtest.h>

#include "agent/mcp/failure.hpp"
#include "agent/mcp/json_rpc.hpp"
#include "agent/mcp/line_framer.hpp"
#include "agent/mcp/router.hpp"

namespace vorlane::agent::mcp {
namespace {

// Feeds the chunks one after another and collects the lines they complete. Text without its line
// feed stays in the framer, so a later call on the same framer can finish it.
std::vector<std::string> frame(LineFramer& framer, std::initializer_list<std::string_view> chunks) {
    std::vector<std::string> lines;
    for (auto chunk : chunks)
        framer.feed(chunk, lines);
    return lines;
}

TEST(McpFraming, LinesAreCutAtLineFeedsAcrossChunksWithoutBlankLines) {
    LineFramer framer(100);
    // The first two chunks join into one line, whose carriage return is dropped; the empty line
    // and the one of two spaces give nothing. The trailing {"c" has no line feed yet and comes out
    // only with the next call.
    EXPECT_EQ(frame(framer, {"{\"a\":", "1}\r\n\n  \n{\"b\"", ":2}\n{\"c\""}),
              (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}"}));
    EXPECT_EQ(frame(framer, {":3}\n"}), (std::vector<std::string>{"{\"c\":3}"}));
}

// The cap of 8 counts the line without its line feed: 12345678 passes. The next line reaches 9
// characters over two chunks, and after that even the complete line {} is no longer given out.
TEST(McpFraming, ALineOverTheCapStopsTheFramer) {
    LineFramer framer(8);
    EXPECT_EQ(frame(framer, {"12345678\n"}), (std::vector<std::string>{"12345678"}));
    EXPECT_TRUE(frame(framer, {"12345", "6789\n{}\n"}).empty());
    EXPECT_TRUE(framer.overflowed());
}

TEST(McpMessages, ClassifiesTheFourKinds) {
    // The number is the position of the alternative in the variant: 0 an answer, be it a result or
    // an error, 1 a request, 2 a notification, 3 anything else. Reordering the alternatives would
    // change the numbers expected here.
    auto kind = [](const char* text) { return classify(Json::parse(text)).index(); };
    EXPECT_EQ(kind(R"({"jsonrpc":"2.0","id":3,"result":{}})"), 0u);
    EXPECT_EQ(kind(R"({"jsonrpc":"2.0","id":"x","error":{"code":-1,"message":"m"}})"), 0u);
    EXPECT_EQ(kind(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), 1u);
    EXPECT_EQ(kind(R"({"jsonrpc":"2.0","method":"notifications/message","params":{}})"), 2u);
    EXPECT_EQ(kind(R"({"jsonrpc":"2.0","id":null,"error":{"code":-1}})"), 3u);
    EXPECT_EQ(kind(R"({"hello":1})"), 3u);
    // Text that is no JSON and valid JSON that is no object are both refused at this stage, before
    // classify sees them.
    EXPECT_FALSE(parse_line("not json"));
    EXPECT_FALSE(parse_line("[1,2]"));
}

TEST(McpMessages, LinesAreCompactWithSortedKeys) {
    // Given in the wrong order on purpose: the line must have its keys sorted at both levels, with
    // the line feed as part of the returned text.
    const Json params{{"zeta", 1}, {"alpha", Json::object()}};
    EXPECT_EQ(request_line(7, "tools/call", &params),
              R"({"id":7,"jsonrpc":"2.0","method":"tools/call","params":{"alpha":{},"zeta":1}})"
              "\n");
    // A null params pointer leaves the member out altogether, instead of writing null or an empty
    // object.
    EXPECT_EQ(notification_line("notifications/initialized", nullptr),
              R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
              "\n");
    EXPECT_EQ(error_line("a", {-32601, "roots/x", std::nullopt}),
              R"({"error":{"code":-32601,"message":"roots/x"},"id":"a","jsonrpc":"2.0"})"
              "\n");
}

TEST(McpMessages, FailureTextsOfTheClient) {
    EXPECT_EQ(rpc_failure({-32602, "bad", std::nullopt}).text, "Mcp error: -32602: bad");
    // The error's data follows the message directly, as compact JSON with sorted keys and no
    // separator; without data, as in the case above, nothing is added.
    EXPECT_EQ(rpc_failure({-1, "bad", Json{{"b", 1}, {"a", 2}}}).text,
              R"(Mcp error: -1: bad({"a":2,"b":1}))");
    EXPECT_EQ(cancelled_failure(std::nullopt).text, "task cancelled for reason <unknown>");
    EXPECT_EQ(input_rounds_failure(10).text,
              "input_required did not complete within 10 MRTR rounds");
    EXPECT_EQ(send_failure("Broken pipe (os error 32)").text,
              "Transport send error: Broken pipe (os error 32)");
}

using TestRouter = Router<std::string>;

// For messages that are valid JSON: Json::parse throws on anything else, which fails the test that
// passed the text.
Incoming incoming(const char* text) {
    return classify(Json::parse(text));
}

// The waiters are plain strings here, so that a test can see which one the router picked. Ids
// count up from 0 in the order of add(), and the answer to id 1 comes first to show that matching
// goes by id and not by age.
TEST(McpRouting, AnswersReachTheirWaitersInAnyOrder) {
    TestRouter router;
    EXPECT_EQ(router.add("first"), 0u);
    EXPECT_EQ(router.add("second"), 1u);
    auto second = router.route(incoming(R"({"jsonrpc":"2.0","id":1,"result":{"n":2}})"));
    // A reference into the variant, which therefore has to stay a named variable for as long as
    // the delivery is read.
    auto& delivered = std::get<TestRouter::Delivery>(second);
    EXPECT_EQ(delivered.waiter, "second");
    EXPECT_EQ(std::get<Json>(delivered.answer), (Json{{"n", 2}}));
    auto first =
        router.route(incoming(R"({"jsonrpc":"2.0","id":0,"error":{"code":5,"message":"m"}})"));
    EXPECT_EQ(std::get<RpcError>(std::get<TestRouter::Delivery>(first).answer),
              (RpcError{5, "m", std::nullopt}));
    // Answered twice, or never asked: nobody waits.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        router.route(incoming(R"({"jsonrpc":"2.0","id":0,"result":{}})"))));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        router.route(incoming(R"({"jsonrpc":"2.0","id":"0","result":{}})"))));
}

TEST(McpRouting, RequestsGoToTheHandlerAndNotificationsNowhere) {
    TestRouter router;
    // This waiter holds id 0 throughout. Neither the peer's request nor its notification may use
    // it up, which take_all() confirms at the end.
    router.add("pending");
    auto request = router.route(incoming(R"({"jsonrpc":"2.0","id":"s1","method":"ping"})"));
    EXPECT_EQ(std::get<Request>(request).method, "ping");
    // The peer's id is kept as it came, here a string, since the reply has to carry the same one.
    EXPECT_EQ(std::get<Request>(request).id, "s1");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        router.route(incoming(R"({"jsonrpc":"2.0","method":"notifications/progress"})"))));
    EXPECT_EQ(router.take_all(), std::vector<std::string>{"pending"});
}

TEST(McpRouting, TheHandshakeToleratesRequestsAndNotificationsButNoStrayAnswer) {
    struct Case {
        const char* message;
        std::string broken;  // empty: the handshake goes on
    };
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","method":"notifications/message"})", ""},
        {R"({"jsonrpc":"2.0","id":9,"method":"ping"})", ""},
        {R"({"jsonrpc":"2.0","id":4,"result":{}})",
         "conflict initialized response id: expected 0, got 4"},
        {R"({"jsonrpc":"2.0","id":"x","error":{"code":1,"message":"m"}})",
         R"(uncorrelated error response: expected id 0, error response carried "x")"},
        {R"({"jsonrpc":"2.0","banner":"hi"})",
         R"(expect initialized response, but received: {"banner":"hi","jsonrpc":"2.0"})"},
    };
    for (const auto& c : cases) {
        // A new router for each case, because a stray answer ends the handshake and would spoil
        // the cases after it.
        TestRouter router;
        // The handshake takes id 0, the id that the expected texts below name.
        ASSERT_EQ(router.add_handshake("init"), 0u);
        auto routed = router.route(incoming(c.message));
        auto* delivery = std::get_if<TestRouter::Delivery>(&routed);
        // Messages that are no answer leave the waiter in place, so the real initialize response
        // can still arrive.
        if (c.broken.empty()) {
            EXPECT_EQ(delivery, nullptr) << c.message;
            EXPECT_TRUE(router.handshaking());
            continue;
        }
        // A stray answer is delivered to the handshake's waiter as a HandshakeBroken, so whoever
        // waits learns of it, and the handshaking state ends with it.
        ASSERT_NE(delivery, nullptr) << c.message;
        EXPECT_EQ(std::get<HandshakeBroken>(delivery->answer).text, c.broken);
        EXPECT_FALSE(router.handshaking());
    }
}

TEST(McpRouting, AfterTheHandshakeStrayAnswersAreDropped) {
    TestRouter router;
    router.add_handshake("init");
    auto answered = router.route(incoming(R"({"jsonrpc":"2.0","id":0,"result":{"a":1}})"));
    EXPECT_EQ(std::get<TestRouter::Delivery>(answered).waiter, "init");
    EXPECT_FALSE(router.handshaking());
    // The same message breaks a handshake in the test above; once the handshake has been answered
    // it has no effect.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        router.route(incoming(R"({"jsonrpc":"2.0","id":4,"result":{}})"))));
}

}  // namespace
}  // namespace vorlane::agent::mcp
