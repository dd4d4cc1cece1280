// The JSON-RPC connection on pipes, against a peer the test drives line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/background.hpp"
#include "../support/scripted_peer.hpp"
#include "agent/jsonrpc/connection.hpp"
#include "agent/jsonrpc/message_lines.hpp"

namespace vorlane::agent::jsonrpc {
namespace {

// Ending the peer's input waits for every line handed over before, also while the peer is slow to
// read them: a cancel that is still queued when the session closes must reach the engine.
TEST(JsonRpcConnection, EndingTheInputWritesEveryLineHandedOverFirst) {
    async::Runtime runtime{4, 1};
    testing::ScriptedPeer peer;
    const std::string long_reason(1u << 20, 'r');  // far more than a pipe holds
    ConnectionOptions options{
        {1u << 20, Utf8Policy::Replace}, 1, [&](std::uint64_t number) {
            return notification_line("cancelled", Json{{"requestId", number},
                                                       {"reason", number == 1 ? long_reason : ""}});
        }};
    Connection connection(runtime.executor(), std::move(peer.client_reads),
                          std::move(peer.client_writes), std::move(options), Inbox{});
    connection.start();
    std::optional first(testing::run(runtime, connection.send_request("a", std::nullopt)));
    std::optional second(testing::run(runtime, connection.send_request("b", std::nullopt)));
    ASSERT_TRUE(*first && *second);
    // Both given up while the peer reads nothing: the first cancel fills the pipe, the second
    // waits behind it, and then the input ends.
    first.reset();
    second.reset();
    connection.end_input();

    std::vector<std::string> seen;
    const Json::json_pointer request_id("/params/requestId");
    while (auto line = peer.read())
        seen.push_back(line->value("method", "?") + " " + line->value(request_id, Json()).dump());
    EXPECT_EQ(seen, (std::vector<std::string>{"a null", "b null", "cancelled 1", "cancelled 2"}));
}

}  // namespace
}  // namespace vorlane::agent::jsonrpc
