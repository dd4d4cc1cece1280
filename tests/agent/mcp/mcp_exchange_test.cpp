// The MCP client through a whole exchange (initialize, tools/list, tools/call) against a scripted
// peer: the exact lines written, and a clean failure wherever the I/O breaks off.
#include <gtest/gtest.h>

#include "../support/background.hpp"
#include "../support/scripted_exchange.hpp"
#include "agent/mcp/client.hpp"
#include "agent/mcp/tool_requests.hpp"
#include "platform/child_process.hpp"

namespace vorlane::agent::mcp {
namespace {

using testing::ExchangeStep;
using Step = ExchangeStep::Kind;

// Both run_exchange and the first step of kExchange use this value, so the client's request and
// the script can't drift apart. It has to stay above kExchange: namespace-scope objects of one
// file are initialized in the order of their definitions.
const Json kInitParams = {{"protocolVersion", "2025-11-25"}};

// Takes the members by value and adds the version member to that copy, so the steps below list
// just what differs between the messages.
Json message(Json members) {
    members["jsonrpc"] = "2.0";
    return members;
}

// Each step with the phase it belongs to: 0 initialize, 1 tools/list, 2 tools/call.
const std::vector<std::pair<ExchangeStep, int>> kExchange = {
    {{Step::client_writes, message({{"id", 0}, {"method", "initialize"}, {"params", kInitParams}})},
     0},
    {{Step::peer_sends, message({{"id", 0}, {"result", {{"protocolVersion", "2025-11-25"}}}})}, 0},
    {{Step::client_writes, message({{"method", "notifications/initialized"}})}, 0},
    {{Step::client_writes,
      message({{"id", 1}, {"method", "tools/list"}, {"params", Json::object()}})},
     1},
    {{Step::peer_sends, message({{"id", 1}, {"result", {{"tools", {{{"name", "run"}}}}}}})}, 1},
    {{Step::client_writes,
      message({{"id", 2},
               {"method", "tools/call"},
               {"params", {{"arguments", {{"sql", "SELECT 1"}}}, {"name", "run"}}}})},
     2},
    {{Step::peer_sends,
      message({{"id", 2}, {"result", {{"content", {{{"type", "text"}, {"text", "1"}}}}}}})},
     2},
};

// How far the exchange came: the phase that failed and the client's description, or none.
struct Reached {
    // Counted like the phases of kExchange; empty when all three requests succeeded.
    std::optional<int> failed_phase;
    // Set together with failed_phase in failed_at, so a test that has checked failed_phase may
    // dereference it.
    std::optional<McpFailure> failure;
    std::string description;
};

Reached failed_at(int phase, McpFailure failure, std::string description) {
    Reached reached;
    reached.failed_phase = phase;
    reached.failure = std::move(failure);
    reached.description = std::move(description);
    return reached;
}

// Stops at the first request that fails, so the phase returned is the earliest one. The client is
// held by reference across the suspensions and must outlive the coroutine; play() keeps it on its
// stack until testing::run returns.
boost::asio::awaitable<Reached> run_exchange(McpClient& client) {
    auto initializing = client.initialize(kInitParams);
    auto init = co_await std::move(initializing);
    if (!init)
        co_return failed_at(0, init.error().failure, handshake_failure_text(init.error()));
    auto listing = list_tools(client);
    auto tools = co_await std::move(listing);
    if (!tools)
        co_return failed_at(1, tools.error(), failure_text(tools.error()));
    // Must equal the arguments in the tools/call step of kExchange, as the tool name must, or the
    // uncut exchange reports a mismatch.
    Json arguments = {{"sql", "SELECT 1"}};
    auto calling = call_tool(client, "run", std::move(arguments));
    auto called = co_await std::move(calling);
    if (!called)
        co_return failed_at(2, called.error(), failure_text(called.error()));
    co_return Reached();
}

class McpExchangeTest : public ::testing::Test {
  protected:
    // Writing to a pipe whose reader is gone raises SIGPIPE, which by default kills the process.
    // Ignored, the write fails with a broken pipe error instead, which the cut exchanges expect to
    // see.
    void SetUp() override { platform::ignore_sigpipe(); }

    std::vector<ExchangeStep> script() const {
        std::vector<ExchangeStep> steps;
        for (const auto& [step, phase] : kExchange)
            steps.push_back(step);
        return steps;
    }
    // Moves the client's pipe ends out of the peer, so a peer can be played only once and each cut
    // needs a new one.
    Reached play(testing::ScriptedExchange& peer) {
        McpClient client(runtime.executor(), std::move(peer.client_reads),
                         std::move(peer.client_writes), {});
        auto reached = testing::run(runtime, run_exchange(client));
        // The end of the connection may show a little later than the failed request, so it is
        // waited for, and while the client still exists.
        if (reached.failed_phase) {
            EXPECT_TRUE(testing::eventually([&] { return client.connection_ended(); }));
        }
        return reached;
    }

    async::Runtime runtime{4, 1};
};

TEST_F(McpExchangeTest, TheWholeExchangeWritesExactlyTheScriptedLines) {
    testing::ScriptedExchange peer(script());
    auto reached = play(peer);
    EXPECT_FALSE(reached.failed_phase) << reached.description;
    EXPECT_EQ(peer.mismatches(), "");
}

TEST_F(McpExchangeTest, FailingTheIoAtEachStepFailsThatPhaseCleanly) {
    // The cuts run from 0 to 6, one for each step of the script, so both the client's writes and
    // the peer's answers are broken off.
    for (std::size_t cut = 0; cut < kExchange.size(); ++cut) {
        SCOPED_TRACE("cut at step " + std::to_string(cut));
        testing::ScriptedExchange peer(script(), cut);
        auto reached = play(peer);
        // Guards the dereferences below: a cut exchange that came through has neither a phase nor
        // a failure.
        ASSERT_TRUE(reached.failed_phase);
        // A line written just before the peer went away may still have reached its pipe: the
        // next write finds it gone.
        const int phase = kExchange[cut].second;
        // Cutting at step 2, the initialized notification of phase 0, may thus fail in phase 0 or
        // in phase 1. The upper bound stops at 2 because no request follows the tool call: cuts 5
        // and 6 must fail in phase 2.
        EXPECT_GE(*reached.failed_phase, phase);
        EXPECT_LE(*reached.failed_phase, std::min(phase + 1, 2));
        const auto kind = reached.failure->kind;
        EXPECT_TRUE(kind == McpFailure::Kind::Closed || kind == McpFailure::Kind::Send)
            << reached.description;
        // The send failures are compared by their beginning only, which leaves open what the
        // system's error text adds after "Broken pipe".
        const bool described = reached.description == "connection closed: initialize response" ||
                               reached.description == "Transport closed" ||
                               reached.description.starts_with("Send message error Broken pipe") ||
                               reached.description.starts_with("Transport send error: Broken pipe");
        EXPECT_TRUE(described) << reached.description;
    }
}

}  // namespace
}  // namespace vorlane::agent::mcp
