// The ACP connection through a session's whole exchange (initialize, session/new,
// session/set_config_option, session/prompt) against a scripted agent: the exact lines written,
// and a clean failure wherever the I/O breaks off.
#include "../support/failure_printer.hpp"
#include "../support/scripted_exchange.hpp"
#include "agent/acp/acp_connection.hpp"
#include "platform/child_process.hpp"
#include "run_on.hpp"

#include <gtest/gtest.h>

namespace vorlane::agent::acp {
namespace {

using agent::testing::ExchangeStep;
using nlohmann::json;
using Step = ExchangeStep::Kind;

// The requests of the exchange, in order, each answered by the agent.
const std::vector<std::pair<std::string, json>> kRequests = {
    {"initialize", {{"protocolVersion", 1}}},
    {"session/new", {{"cwd", "/w"}, {"mcpServers", json::array()}}},
    {"session/set_config_option", {{"configId", "model"}, {"sessionId", "s-1"}, {"value", "m"}}},
    {"session/prompt", {{"prompt", json::array()}, {"sessionId", "s-1"}}},
};

std::vector<ExchangeStep> script() {
    std::vector<ExchangeStep> steps;
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
        const auto& [method, params] = kRequests[i];
        const auto id = i + 1;
        steps.push_back({Step::client_writes,
                         {{"id", id}, {"jsonrpc", "2.0"}, {"method", method}, {"params", params}}});
        steps.push_back({Step::peer_sends, {{"id", id}, {"jsonrpc", "2.0"}, {"result", {}}}});
    }
    return steps;
}

// The request that failed, and why; nothing when all were answered.
boost::asio::awaitable<std::optional<std::pair<std::size_t, AcpError>>> run_exchange(
    std::shared_ptr<AcpConnection> connection) {
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
        auto [method, params] = kRequests[i];
        auto asking = connection->request(std::move(method), std::move(params));
        auto reply = co_await std::move(asking);
        if (!reply)
            co_return std::pair(i, std::move(reply).error());
    }
    co_return std::nullopt;
}

class AcpExchangeTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::ignore_sigpipe(); }

    std::optional<std::pair<std::size_t, AcpError>> play(testing::ScriptedExchange& agent) {
        auto [connection, incoming] = AcpConnection::connect(
            runtime.executor(),
            {std::move(agent.client_reads), std::move(agent.client_writes), nullptr, nullptr});
        auto failed = vorlane::testing::run_on(runtime.executor(), run_exchange(connection));
        if (failed) {
            EXPECT_TRUE(connection->is_closed());
        }
        return failed;
    }

    async::Runtime runtime{4, 1};
};

TEST_F(AcpExchangeTest, TheWholeExchangeWritesExactlyTheScriptedLines) {
    testing::ScriptedExchange agent(script());
    EXPECT_FALSE(play(agent));
    EXPECT_EQ(agent.mismatches(), "");
}

TEST_F(AcpExchangeTest, FailingTheIoAtEachStepFailsThatRequestWithClosed) {
    const auto steps = script();
    for (std::size_t cut = 0; cut < steps.size(); ++cut) {
        SCOPED_TRACE("cut at step " + std::to_string(cut));
        testing::ScriptedExchange agent(steps, cut);
        auto failed = play(agent);
        ASSERT_TRUE(failed);
        // A request written just before the agent went away may still have reached its pipe: the
        // next one finds it gone.
        const auto request = cut / 2;
        EXPECT_GE(failed->first, request);
        EXPECT_LE(failed->first, std::min(request + 1, kRequests.size() - 1));
        EXPECT_EQ(failed->second, AcpError::of(AcpError::Kind::Closed));
    }
}

}  // namespace
}  // namespace vorlane::agent::acp
