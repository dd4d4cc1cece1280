// The MCP client on pipes, against a peer the test drives line by line.
#include <gtest/gtest.h>

#include <atomic>

#include "agent/mcp/client.hpp"
#include "agent/mcp/tool_requests.hpp"
#include "platform/child_process.hpp"
#include "../support/background.hpp"
#include "../support/scripted_peer.hpp"

namespace vorlane::agent::mcp {
namespace {

using testing::start;

const Json kInitParams = {{"protocolVersion", "2025-11-25"}};

boost::asio::awaitable<void> call_slowly(McpClient& client) {
    Json params = {{"name", "slow"}};
    auto ignored = co_await client.request("tools/call", std::move(params));
}

class McpClientTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::ignore_sigpipe(); }

    // A client whose handler answers "ping" and records every method it was asked.
    void make(RequestHandler handler = {}) {
        if (!handler)
            handler = [this](std::string method,
                             Json params) -> boost::asio::awaitable<HandlerAnswer> {
                served.fetch_add(1);
                if (method == "ping")
                    co_return Json::object();
                if (method == "elicitation/create")
                    co_return Json{{"action", "accept"}, {"echo", params["message"]}};
                co_return RpcError{kMethodNotFound, method, std::nullopt};
            };
        client = std::make_unique<McpClient>(runtime.executor(), std::move(peer.client_reads),
                                             std::move(peer.client_writes), std::move(handler));
    }

    // Completes the handshake; the peer has read the initialized notification.
    void handshake() {
        auto init = start(runtime, client->initialize(kInitParams));
        auto request = peer.read();
        peer.answer(*request, {{"protocolVersion", "2025-11-25"}});
        ASSERT_TRUE(init.get());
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
    peer.write({{"jsonrpc", "2.0"}, {"method", "notifications/message"}, {"params", {}}});
    peer.write({{"jsonrpc", "2.0"}, {"id", "p"}, {"method", "ping"}});
    EXPECT_EQ(*peer.read(), (Json{{"jsonrpc", "2.0"}, {"id", "p"}, {"result", Json::object()}}));
    peer.write_raw("a banner that is not JSON\n");
    peer.answer(request, {{"protocolVersion", "2025-06-18"}, {"instructions", "Read me."}});
    auto result = init.get();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ((*result)["instructions"], "Read me.");
    EXPECT_EQ(*peer.read(), (Json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
}

TEST_F(McpClientTest, HandshakeFailuresAreDescribed) {
    struct Case {
        std::function<void(testing::ScriptedPeer&, const Json&)> peer_does;
        std::string description;
    };
    const Case cases[] = {
        {[](auto& peer, auto&) { peer.close_output(); }, "connection closed: initialize response"},
        {[](auto& peer, auto& request) {
             peer.write({{"jsonrpc", "2.0"},
                         {"id", request["id"]},
                         {"error", {{"code", -32602}, {"message", "Unsupported"}}}});
         },
         "JSON-RPC error: -32602: Unsupported"},
        {[](auto& peer, auto& request) {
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
        c.peer_does(peer, *peer.read());
        auto result = init.get();
        ASSERT_FALSE(result) << c.description;
        EXPECT_EQ(result.error(), c.description);
    }
}

TEST_F(McpClientTest, CancellingTheHandshakeSaysCancelled) {
    make();
    auto init = start(runtime, client->initialize(kInitParams));
    (void)peer.read();
    client->cancel();
    auto result = init.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Cancelled");
}

TEST_F(McpClientTest, ConcurrentRequestsGetTheirOwnAnswersWhilePeerRequestsAreServed) {
    make();
    handshake();
    auto first = start(runtime, client->request("tools/call", {{"name", "a"}}));
    auto second = start(runtime, client->request("tools/call", {{"name", "b"}}));
    auto one = *peer.read();
    auto two = *peer.read();
    auto& a = one["params"]["name"] == "a" ? one : two;
    auto& b = one["params"]["name"] == "a" ? two : one;
    peer.write({{"jsonrpc", "2.0"},
                {"id", 70},
                {"method", "elicitation/create"},
                {"params", {{"message", "Approve?"}}}});
    EXPECT_EQ(*peer.read(), (Json{{"jsonrpc", "2.0"},
                                  {"id", 70},
                                  {"result", {{"action", "accept"}, {"echo", "Approve?"}}}}));
    peer.answer(b, {{"content", "B"}});
    peer.write(
        {{"jsonrpc", "2.0"}, {"id", a["id"]}, {"error", {{"code", -32602}, {"message", "bad"}}}});
    auto got_b = second.get();
    ASSERT_TRUE(got_b);
    EXPECT_EQ((*got_b)["content"], "B");
    auto got_a = first.get();
    ASSERT_FALSE(got_a);
    EXPECT_EQ(got_a.error(), (McpFailure{McpFailure::Kind::Rpc, "Mcp error: -32602: bad"}));
}

TEST_F(McpClientTest, UnknownPeerRequestsGetMethodNotFoundWithTheirName) {
    make();
    handshake();
    peer.write({{"jsonrpc", "2.0"}, {"id", 5}, {"method", "roots/unknown"}});
    EXPECT_EQ(*peer.read(), (Json{{"jsonrpc", "2.0"},
                                  {"id", 5},
                                  {"error", {{"code", -32601}, {"message", "roots/unknown"}}}}));
}

TEST_F(McpClientTest, AnAbandonedRequestIsCancelledAtThePeer) {
    make();
    handshake();
    auto task = async::spawn_abortable(runtime.executor(), call_slowly(*client));
    auto request = *peer.read();
    task.abort();
    EXPECT_EQ(
        *peer.read(),
        (Json{{"jsonrpc", "2.0"},
              {"method", "notifications/cancelled"},
              {"params",
               {{"reason", "request abandoned by the caller"}, {"requestId", request["id"]}}}}));
    // A late answer reaches nobody and disturbs nothing.
    peer.answer(request, {{"content", Json::array()}});
    auto next = start(runtime, client->request("ping", Json::object()));
    peer.answer(*peer.read(), Json::object());
    EXPECT_TRUE(next.get());
}

TEST_F(McpClientTest, TheEndOfTheConnectionFailsPendingAndLaterRequests) {
    make();
    handshake();
    auto pending = start(runtime, client->request("tools/call", Json::object()));
    (void)peer.read();
    peer.close_output();
    auto failed = pending.get();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "Transport closed");
    EXPECT_TRUE(testing::eventually([&] { return client->connection_ended(); }));
    auto later = testing::run(runtime, client->request("ping", Json::object()));
    EXPECT_EQ(later.error().text, "Transport closed");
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
    client->cancel();
    EXPECT_EQ(pending.get().error(),
              (McpFailure{McpFailure::Kind::Cancelled, "task cancelled for reason <unknown>"}));
    auto end = client->take_task();
    testing::run(runtime, end->wait());
    EXPECT_TRUE(client->cancelled());
    EXPECT_FALSE(peer.read());  // the client closed its side
}

TEST_F(McpClientTest, AWriteToAClosedPeerIsASendError) {
    make();
    handshake();
    peer.close_input();
    auto failed = testing::run(runtime, client->request("tools/call", Json::object()));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, McpFailure::Kind::Send);
    EXPECT_EQ(failed.error().text, "Transport send error: Broken pipe (os error 32)");
}

TEST_F(McpClientTest, ToolsAreListedPageByPage) {
    make();
    handshake();
    auto listing = start(runtime, list_tools(*client));
    auto first = *peer.read();
    EXPECT_EQ(first["params"], Json::object());
    peer.answer(first, {{"tools", {{{"name", "a"}}, {{"name", "b"}}}}, {"nextCursor", "p2"}});
    auto second = *peer.read();
    EXPECT_EQ(second["params"], (Json{{"cursor", "p2"}}));
    peer.answer(second, {{"tools", {{{"name", "c"}}}}, {"nextCursor", "p3"}});
    auto third = *peer.read();
    EXPECT_EQ(third["params"], (Json{{"cursor", "p3"}}));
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
    peer.answer(*peer.read(), {{"tools", {{{"title", "nameless"}}}}});
    EXPECT_EQ(listing.get().error().text, "Unexpected response type");
}

TEST_F(McpClientTest, InputRequestsAreAnsweredAndTheCallRepeatedWithTheirAnswers) {
    make();
    handshake();
    auto call = start(runtime, call_tool(*client, "run_mutation_query", Json::object()));
    auto first = *peer.read();
    EXPECT_EQ(first["params"],
              (Json{{"arguments", Json::object()}, {"name", "run_mutation_query"}}));
    peer.answer(
        first, {{"resultType", "input_required"},
                {"requestState", "s1"},
                {"inputRequests",
                 {{"approve", {{"method", "elicitation/create"}, {"params", {{"message", "ok?"}}}}},
                  {"other", {{"method", "sampling/createMessage"}, {"params", {}}}}}}});
    auto second = *peer.read();
    EXPECT_EQ(second["params"]["requestState"], "s1");
    EXPECT_EQ(second["params"]["inputResponses"]["approve"],
              (Json{{"action", "accept"}, {"echo", "ok?"}}));
    EXPECT_EQ(second["params"]["inputResponses"]["other"]["error"]["code"], -32601);
    peer.answer(second, {{"resultType", "input_required"}});  // nothing asked: wait and repeat
    auto third = *peer.read();
    EXPECT_FALSE(third["params"].contains("inputResponses"));
    EXPECT_FALSE(third["params"].contains("requestState"));
    peer.answer(third, {{"content", {{{"type", "text"}, {"text", "done"}}}}});
    auto result = call.get();
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["content"][0]["text"], "done");
    EXPECT_EQ(served.load(), 2);
}

TEST_F(McpClientTest, InputRequiredPastTheTenthRequestFails) {
    make();
    handshake();
    InputRoundLimits quick;
    quick.waits.fill(std::chrono::milliseconds(1));
    auto call = start(runtime, call_tool(*client, "t", Json::object(), quick));
    for (int i = 0; i < 10; ++i)
        peer.answer(*peer.read(), {{"resultType", "input_required"}});
    EXPECT_EQ(call.get().error().text, "input_required did not complete within 10 MRTR rounds");
}

}  // namespace
}  // namespace vorlane::agent::mcp
