// The MCP client on pipes, against a peer the test drives line by line.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "../support/background.hpp"
#include "../support/scripted_peer.hpp"
#include "agent/mcp/client.hpp"
#include "agent/mcp/tool_requests.hpp"
#include "platform/child_process.hpp"

namespace vorlane::agent::mcp {
namespace {

using testing::start;

const Json kInitParams = {{"protocolVersion", "2025-11-25"}};

// Gives balanced nested arrays, valid JSON whose only trouble is its depth.
std::string deep(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// A call made to be aborted while it waits, so its result is dropped. The client is held by
// reference and must outlive the task.
boost::asio::awaitable<void> call_slowly(McpClient& client) {
    Json params = {{"name", "slow"}};
    auto ignored = co_await client.request("tools/call", std::move(params));
}

// Plays the peer on the test's own thread while the client runs on the runtime. A test calls make
// first, then usually handshake, and after that reads the client's lines in the order they were
// written. The members are destroyed in reverse order, so the client goes before the peer and the
// runtime whose executor it uses.
class McpClientTest : public ::testing::Test {
  protected:
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process.
    // Ignored, it leaves the write to fail with an error that the client can report.
    void SetUp() override { platform::ignore_sigpipe(); }

    // A client whose handler answers "ping" and records every method it was asked.
    void make(RequestHandler handler = {}) {
        // A test that passes no handler gets this one. It captures the fixture, so it is valid
        // only as long as the fixture lives.
        if (!handler)
            handler = [this](std::string method,
                             Json params) -> boost::asio::awaitable<HandlerAnswer> {
                // Atomic because the handler runs on the runtime while the test reads the count
                // from its own thread.
                served.fetch_add(1);
                if (method == "ping")
                    co_return Json::object();
                // The echo lets a test see that the request's params reached the handler and that
                // the answer came from it.
                if (method == "elicitation/create")
                    co_return Json{{"action", "accept"}, {"echo", params["message"]}};
                // The method's name serves as the error message, so the peer's answer shows which
                // request was refused.
                co_return RpcError{jsonrpc::kMethodNotFound, method, std::nullopt};
            };
        // This moves the client's pipe ends out of the peer, so a second make needs a new
        // ScriptedPeer first. The loops below replace the peer before calling make for that
        // reason.
        client = std::make_unique<McpClient>(runtime.executor(), std::move(peer.client_reads),
                                             std::move(peer.client_writes), std::move(handler));
    }

    // Completes the handshake; the peer has read the initialized notification.
    void handshake() {
        // initialize waits for an answer that this same thread has to write, so it runs in the
        // background until get collects its result.
        auto init = start(runtime, client->initialize(kInitParams));
        auto request = peer.read();
        peer.answer(*request, {{"protocolVersion", "2025-11-25"}});
        ASSERT_TRUE(init.get());
        // The notification has to be read here, or the next read in a test would return it in
        // place of the request under test.
        EXPECT_EQ((*peer.read())["method"], "notifications/initialized");
    }

    async::Runtime runtime{4, 1};
    testing::ScriptedPeer peer;
    std::unique_ptr<McpClient> client;
    std::atomic<int> served{0};
};

TEST_F(McpClientTest, HandshakeAnswersPingsAndSkipsNotificationsBeforeTheResult) {
    make();
    auto init = start(runtime, client->initialize(kInitParams));
    auto request = *peer.read();
    EXPECT_EQ(request["method"], "initialize");
    EXPECT_EQ(request["params"], kInitParams);
    // A notification ahead of the result must be passed over without ending the wait.
    peer.write({{"jsonrpc", "2.0"}, {"method", "notifications/message"}, {"params", {}}});
    // The peer may ask before the handshake is done. The handler answers at once, under the peer's
    // own string id.
    peer.write({{"jsonrpc", "2.0"}, {"id", "p"}, {"method", "ping"}});
    EXPECT_EQ(*peer.read(), (Json{{"jsonrpc", "2.0"}, {"id", "p"}, {"result", Json::object()}}));
    peer.write_raw("a banner that is not JSON\n");
    // The peer settles on an older protocol version than the one offered, and the client accepts
    // it.
    peer.answer(request, {{"protocolVersion", "2025-06-18"}, {"instructions", "Read me."}});
    auto result = init.get();
    ASSERT_TRUE(result) << handshake_failure_text(result.error());
    EXPECT_EQ((*result)["instructions"], "Read me.");
    EXPECT_EQ(*peer.read(), (Json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
}

TEST_F(McpClientTest, TheHandshakeToleratesThePeersMessagesButNoOtherAnswer) {
    struct Case {
        std::string line;
        std::string broken;  // empty: the handshake goes on
    };
    // The initialize request has id 0. Notifications, requests and unreadable lines without an id
    // leave the handshake waiting. A line with no method counts as an answer, so a wrong id breaks
    // it, and the banner object fails with a null id. The last line does carry id 0 but is too
    // deep: 33 characters come before the brackets, and 33 + 128 gives column 161.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","method":"notifications/message"})", ""},
        {R"({"jsonrpc":"2.0","id":9,"method":"roots/list"})", ""},
        {R"({"jsonrpc":"2.0","method":"notifications/message","params":)" + deep(200000) + "}", ""},
        {"[1,2]", ""},
        {R"({"jsonrpc":"2.0","id":4,"result":{}})",
         "conflict initialized response id: expected 0, got 4"},
        {R"({"jsonrpc":"2.0","id":"x","error":{"code":1,"message":"m"}})",
         R"(uncorrelated error response: expected id 0, error response carried "x")"},
        {R"({"jsonrpc":"2.0","banner":"hi"})",
         "conflict initialized response id: expected 0, got null"},
        {R"({"jsonrpc":"2.0","id":0,"result":)" + deep(200000) + "}",
         "the engine's answer could not be read: recursion limit exceeded at line 1 column 161"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 60));
        peer = testing::ScriptedPeer();
        make();
        auto init = start(runtime, client->initialize(kInitParams));
        auto request = *peer.read();
        peer.write_raw(c.line + "\n");
        // In these cases the peer never sends the proper answer, so the failure can only come from
        // the line itself.
        if (!c.broken.empty()) {
            auto result = init.get();
            ASSERT_FALSE(result);
            EXPECT_EQ(handshake_failure_text(result.error()), c.broken);
            continue;
        }
        // The proper answer still completes the handshake, which shows that the line before it was
        // passed over.
        peer.answer(request, {{"protocolVersion", "2025-11-25"}});
        auto result = init.get();
        ASSERT_TRUE(result) << handshake_failure_text(result.error());
    }
}

TEST_F(McpClientTest, HandshakeFailuresAreDescribed) {
    struct Case {
        // Receives the peer and the initialize request it has read, so a case can answer under the
        // right id or a wrong one.
        std::function<void(testing::ScriptedPeer&, const Json&)> peer_does;
        std::string description;
    };
    const Case cases[] = {
        {[](auto& peer, auto&) { peer.close_output(); }, "connection closed: initialize response"},
        {[](auto& peer, auto& request) {
             // An error under the right id is the peer's refusal, told apart from the uncorrelated
             // error of the test above.
             peer.write({{"jsonrpc", "2.0"},
                         {"id", request["id"]},
                         {"error", {{"code", -32602}, {"message", "Unsupported"}}}});
         },
         "JSON-RPC error: -32602: Unsupported"},
        {[](auto& peer, auto& request) {
             // The id matches but the result is no initialize result, so the failure quotes what
             // came instead.
             peer.answer(request, {{"tools", Json::array()}});
         },
         R"(expect initialized result, but received: {"tools":[]})"},
        {[](auto& peer, auto&) {
             peer.write({{"jsonrpc", "2.0"}, {"id", 41}, {"result", {}}});
         },
         "conflict initialized response id: expected 0, got 41"},
    };
    for (const auto& c : cases) {
        peer = testing::ScriptedPeer();
        make();
        auto init = start(runtime, client->initialize(kInitParams));
        // The request is read before the peer acts, so closing the output hits a client that has
        // already sent it.
        c.peer_does(peer, *peer.read());
        auto result = init.get();
        ASSERT_FALSE(result) << c.description;
        EXPECT_EQ(handshake_failure_text(result.error()), c.description);
    }
}

TEST_F(McpClientTest, CancellingTheHandshakeSaysCancelled) {
    make();
    auto init = start(runtime, client->initialize(kInitParams));
    (void)peer.read();
    // The request has reached the peer by now, so the cancel meets a handshake that is waiting for
    // its answer.
    client->cancel();
    auto result = init.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(handshake_failure_text(result.error()), "Cancelled");
}

TEST_F(McpClientTest, ConcurrentRequestsGetTheirOwnAnswersWhilePeerRequestsAreServed) {
    make();
    handshake();
    auto first = start(runtime, client->request("tools/call", {{"name", "a"}}));
    auto second = start(runtime, client->request("tools/call", {{"name", "b"}}));
    // The two calls start independently and may arrive in either order, so the name in the params
    // decides which is which.
    auto one = *peer.read();
    auto two = *peer.read();
    auto& a = one["params"]["name"] == "a" ? one : two;
    auto& b = one["params"]["name"] == "a" ? two : one;
    // This request comes while both calls wait. Its answer has to go out before either of them is
    // finished.
    peer.write({{"jsonrpc", "2.0"},
                {"id", 70},
                {"method", "elicitation/create"},
                {"params", {{"message", "Approve?"}}}});
    EXPECT_EQ(*peer.read(), (Json{{"jsonrpc", "2.0"},
                                  {"id", 70},
                                  {"result", {{"action", "accept"}, {"echo", "Approve?"}}}}));
    // The second call is answered first and the first one with an error, so a client that matched
    // by order instead of id would mix them up.
    peer.answer(b, {{"content", "B"}});
    peer.write(
        {{"jsonrpc", "2.0"}, {"id", a["id"]}, {"error", {{"code", -32602}, {"message", "bad"}}}});
    auto got_b = second.get();
    ASSERT_TRUE(got_b);
    EXPECT_EQ((*got_b)["content"], "B");
    auto got_a = first.get();
    ASSERT_FALSE(got_a);
    // The peer's code and message arrive unchanged in the failure, and failure_text puts its own
    // prefix before them.
    EXPECT_EQ(got_a.error(), McpFailure::from_peer({-32602, "bad", std::nullopt}));
    EXPECT_EQ(failure_text(got_a.error()), "Mcp error: -32602: bad");
}

TEST_F(McpClientTest, UnknownPeerRequestsGetMethodNotFoundWithTheirName) {
    make();
    handshake();
    // The handler's error becomes the error member of the answer, with its method-not-found code
    // -32601 and the name as message.
    peer.write({{"jsonrpc", "2.0"}, {"id", 5}, {"method", "roots/unknown"}});
    EXPECT_EQ(*peer.read(), (Json{{"jsonrpc", "2.0"},
                                  {"id", 5},
                                  {"error", {{"code", -32601}, {"message", "roots/unknown"}}}}));
}

TEST_F(McpClientTest, AnAbandonedRequestIsCancelledAtThePeer) {
    make();
    handshake();
    auto task = async::spawn_abortable(runtime.executor(), call_slowly(*client));
    // Waiting for the request makes sure the call was sent. Aborted earlier, there might be
    // nothing to cancel at the peer.
    auto request = *peer.read();
    // The abort ends the coroutine while it waits, and giving up the pending answer is what sends
    // the cancellation with the same request id.
    task.abort();
    EXPECT_EQ(
        *peer.read(),
        (Json{{"jsonrpc", "2.0"},
              {"method", "notifications/cancelled"},
              {"params",
               {{"reason", "request abandoned by the caller"}, {"requestId", request["id"]}}}}));
    // A late answer reaches nobody and disturbs nothing.
    peer.answer(request, {{"content", Json::array()}});
    // The late answer is ahead of this one in the pipe, so the client has dealt with it by the
    // time the ping succeeds.
    auto next = start(runtime, client->request("ping", Json::object()));
    peer.answer(*peer.read(), Json::object());
    EXPECT_TRUE(next.get());
}

TEST_F(McpClientTest, TheEndOfTheConnectionFailsPendingAndLaterRequests) {
    make();
    handshake();
    auto pending = start(runtime, client->request("tools/call", Json::object()));
    (void)peer.read();
    // The client sees the end of its input, and no answer can come any more, so the waiting call
    // has to fail.
    peer.close_output();
    auto failed = pending.get();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failure_text(failed.error()), "Transport closed");
    // The call can fail slightly before the connection is marked as ended, so the test polls
    // instead of checking once.
    EXPECT_TRUE(testing::eventually([&] { return client->connection_ended(); }));
    // A request made after the end fails by itself. The peer neither reads nor answers it.
    auto later = testing::run(runtime, client->request("ping", Json::object()));
    EXPECT_EQ(failure_text(later.error()), "Transport closed");
    // The task can be taken only once: the second take below finds nothing. Waiting on it returns
    // when the connection's work is over.
    auto end = client->take_task();
    ASSERT_TRUE(end);
    testing::run(runtime, end->wait());
    EXPECT_FALSE(client->take_task());
}

TEST_F(McpClientTest, CancellationFailsPendingRequestsAndEndsTheTask) {
    make();
    handshake();
    auto pending = start(runtime, client->request("tools/call", Json::object()));
    (void)peer.read();
    // Cancelling fails the waiting call with a text of its own, so a caller can tell it from a
    // peer that closed the transport.
    client->cancel();
    EXPECT_EQ(failure_text(pending.get().error()), "task cancelled for reason <unknown>");
    auto end = client->take_task();
    testing::run(runtime, end->wait());
    EXPECT_TRUE(client->cancelled());
    EXPECT_FALSE(peer.read());  // the client closed its side
}

TEST_F(McpClientTest, AWriteToAClosedPeerIsASendError) {
    make();
    handshake();
    // With the peer's reading end closed, the client's write fails with EPIPE, which is error 32
    // on Linux. This relies on SetUp ignoring SIGPIPE.
    peer.close_input();
    auto failed = testing::run(runtime, client->request("tools/call", Json::object()));
    ASSERT_FALSE(failed);
    // The kind sets a request that could not be written apart from one whose answer never came.
    EXPECT_EQ(failed.error().kind, McpFailure::Kind::Send);
    EXPECT_EQ(failure_text(failed.error()), "Transport send error: Broken pipe (os error 32)");
}

// Lines an engine written to misbehave sends while a tools/call waits. Each call ends by itself:
// with its answer when the line is to be passed over, or with the failure the line causes.
TEST_F(McpClientTest, HostileLinesNeitherCrashTheClientNorLeaveACallWaiting) {
    // At this depth, recursion without a limit would overrun an ordinary thread's stack, so the
    // client has to stop early.
    const std::string nested = deep(200000);
    const std::string answer = R"({"jsonrpc":"2.0","id":{ID},)";  // {ID}: the waiting call's
    // Only the beginning of the text, because the column after it differs from case to case. The
    // check below compares prefixes.
    const std::string too_deep = "the engine's answer could not be read: recursion limit exceeded";
    const Json parse_error = {{"code", -32700}, {"message", "Parse error"}};
    const Json nothing = {{"content", Json::array()}};
    // The text is split because "\xBD" followed directly by b would be read as one longer hex
    // escape. Both the lone surrogate and the invalid byte must end up as this text.
    const Json replaced = {{"content",
                            {{{"type", "text"},
                              {"text",
                               "a\xEF\xBF\xBD"
                               "b"}}}}};
    struct Case {
        const char* name;
        std::string line;
        // The call's failure; empty when the call gets an answer.
        std::string failure = {};
        // What the client writes back to the line.
        std::optional<Json> peer_gets = std::nullopt;
        // The result when the line itself answers the call; else the peer answers next.
        std::optional<Json> answered_with = std::nullopt;
    };
    // Without an id, a deep line is passed over. With an id and a method, it is refused with a
    // parse error under that id. With the waiting call's id and no method, it fails the call. The
    // cut line ends at column 45: 24 characters up to "result" with the one-digit id, since the
    // handshake used 0, and 21 after them. The last line passes the 64 MiB cap and fails the call
    // without naming an id.
    const Case cases[] = {
        {"a deep notification",
         R"({"jsonrpc":"2.0","method":"notifications/message","params":)" + nested + "}"},
        {"a deep request", R"({"jsonrpc":"2.0","id":"r1","method":"ping","params":)" + nested + "}",
         "", Json{{"jsonrpc", "2.0"}, {"id", "r1"}, {"error", parse_error}}},
        {"an elicitation with a deep schema",
         R"({"jsonrpc":"2.0","id":"e1","method":"elicitation/create","params":{"message":"Approve?","requestedSchema":)" +
             nested + "}}",
         "", Json{{"jsonrpc", "2.0"}, {"id", "e1"}, {"error", parse_error}}},
        {"deep structured content",
         answer + R"("result":{"content":[],"structuredContent":)" + nested + "}}", too_deep},
        {"a tool listing with a deep schema",
         answer + R"("result":{"tools":[{"name":"t","inputSchema":)" + nested + "}]}}", too_deep},
        {"a deep cell",
         answer + R"("result":{"content":[],"structuredContent":{"rows":[{"a":)" + nested + "}]}}}",
         too_deep},
        {"an error with deep data",
         answer + R"("error":{"code":-1,"message":"m","data":)" + nested + "}}", too_deep},
        {"a deep request state",
         answer + R"("result":{"resultType":"input_required","requestState":)" + nested + "}}",
         too_deep},
        {"an answer cut short", answer + R"("result":{"content":[)",
         "the engine's answer could not be read: EOF while parsing a value at line 1 column 45"},
        {"a lone surrogate",
         answer + R"("result":{"content":[{"type":"text","text":"a\ud800b"}]}})", "", std::nullopt,
         replaced},
        {"an invalid UTF-8 byte",
         answer + "\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"a\xff"
                  "b\"}]}}",
         "", std::nullopt, replaced},
        {"a line of 70 MiB", std::string(70u << 20, 'a'),
         "The engine sent a message larger than 64 MiB; the session was closed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer and client for each case, because an oversized line closes its session.
        peer = testing::ScriptedPeer();
        make();
        handshake();
        auto call = start(runtime, client->request("tools/call", {{"name", "t"}}));
        auto request = *peer.read();
        // The call's id fills the {ID} mark, and the last argument says whether the client is
        // expected to write something back.
        EXPECT_EQ(peer.write_hostile(c.line, request["id"], c.peer_gets.has_value()), c.peer_gets);
        // The line was to be passed over, so the call must still be waiting and take this ordinary
        // answer.
        if (c.failure.empty() && !c.answered_with)
            peer.answer(request, nothing);
        auto outcome = call.get();
        if (!c.failure.empty()) {
            ASSERT_FALSE(outcome);
            // The prefix must match, and the full text is printed when it does not.
            EXPECT_TRUE(failure_text(outcome.error()).starts_with(c.failure))
                << failure_text(outcome.error());
            continue;
        }
        ASSERT_TRUE(outcome) << failure_text(outcome.error());
        EXPECT_EQ(*outcome, c.answered_with.value_or(nothing));
    }
}

TEST_F(McpClientTest, ToolsAreListedPageByPage) {
    make();
    handshake();
    auto listing = start(runtime, list_tools(*client));
    auto first = *peer.read();
    // The first page is asked for with an empty object, not with a null cursor.
    EXPECT_EQ(first["params"], Json::object());
    peer.answer(first, {{"tools", {{{"name", "a"}}, {{"name", "b"}}}}, {"nextCursor", "p2"}});
    auto second = *peer.read();
    // The peer's nextCursor goes back as it came, and the listing goes on for as long as a page
    // has one.
    EXPECT_EQ(second["params"], (Json{{"cursor", "p2"}}));
    peer.answer(second, {{"tools", {{{"name", "c"}}}}, {"nextCursor", "p3"}});
    auto third = *peer.read();
    EXPECT_EQ(third["params"], (Json{{"cursor", "p3"}}));
    // An empty page without nextCursor ends the listing. The pages give 2 + 1 + 0 tools, kept in
    // the order they came.
    peer.answer(third, {{"tools", Json::array()}});
    auto tools = listing.get();
    ASSERT_TRUE(tools);
    ASSERT_EQ(tools->size(), 3u);
    EXPECT_EQ((*tools)[2]["name"], "c");
}

TEST_F(McpClientTest, AListingOfAnotherShapeIsUnexpected) {
    make();
    handshake();
    auto listing = start(runtime, list_tools(*client));
    // One tool without a name makes the whole listing fail; it is not skipped.
    peer.answer(*peer.read(), {{"tools", {{{"title", "nameless"}}}}});
    EXPECT_EQ(failure_text(listing.get().error()), "Unexpected response type");
}

TEST_F(McpClientTest, InputRequestsAreAnsweredAndTheCallRepeatedWithTheirAnswers) {
    make();
    handshake();
    auto call = start(runtime, call_tool(*client, "run_mutation_query", Json::object()));
    auto first = *peer.read();
    EXPECT_EQ(first["params"],
              (Json{{"arguments", Json::object()}, {"name", "run_mutation_query"}}));
    // The answer is no final result: it asks for two inputs, each under a key of its own. The
    // handler serves them as if the peer had sent them as requests.
    peer.answer(
        first, {{"resultType", "input_required"},
                {"requestState", "s1"},
                {"inputRequests",
                 {{"approve", {{"method", "elicitation/create"}, {"params", {{"message", "ok?"}}}}},
                  {"other", {{"method", "sampling/createMessage"}, {"params", {}}}}}}});
    auto second = *peer.read();
    // The repeated call returns the state unchanged and puts the answers under the keys they were
    // asked by.
    EXPECT_EQ(second["params"]["requestState"], "s1");
    EXPECT_EQ(second["params"]["inputResponses"]["approve"],
              (Json{{"action", "accept"}, {"echo", "ok?"}}));
    // The handler does not know this method, so its error becomes the answer for that key and the
    // call still goes on.
    EXPECT_EQ(second["params"]["inputResponses"]["other"]["error"]["code"], -32601);
    peer.answer(second, {{"resultType", "input_required"}});  // nothing asked: wait and repeat
    auto third = *peer.read();
    // State and answers belong to one round only. The last answer had neither, so "s1" must not be
    // sent again.
    EXPECT_FALSE(third["params"].contains("inputResponses"));
    EXPECT_FALSE(third["params"].contains("requestState"));
    peer.answer(third, {{"content", {{{"type", "text"}, {"text", "done"}}}}});
    auto result = call.get();
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["content"][0]["text"], "done");
    // Only the two input requests reached the handler, and repeating the call did not serve them
    // again.
    EXPECT_EQ(served.load(), 2);
}

TEST_F(McpClientTest, InputRequiredPastTheTenthRequestFails) {
    make();
    handshake();
    InputRoundLimits quick;
    // An answer that asks for nothing makes the client wait before it repeats the call. One
    // millisecond for each wait keeps the ten rounds short.
    quick.waits.fill(std::chrono::milliseconds(1));
    auto call = start(runtime, call_tool(*client, "t", Json::object(), quick));
    // The first call and nine repeats make ten requests. The tenth input_required ends the call
    // with a failure instead of an eleventh request.
    for (int i = 0; i < 10; ++i)
        peer.answer(*peer.read(), {{"resultType", "input_required"}});
    EXPECT_EQ(failure_text(call.get().error()),
              "input_required did not complete within 10 MRTR rounds");
}

}  // namespace
}  // namespace vorlane::agent::mcp
