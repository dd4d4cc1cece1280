// The JSON-RPC connection on pipes, against a peer the test drives line by line.
#include <gtest/gtest.h>

#include <mutex>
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

// The inbox hears that the reader has caught up once for all the messages of one read, and
// before an answer wakes the request that waits for it: an owner that wakes its consumer there
// wakes it once a read, never after the answer.
TEST(JsonRpcConnection, TheInboxHearsTheReaderCaughtUpAfterEachReadAndBeforeAnAnswer) {
    async::Runtime runtime{4, 1};
    testing::ScriptedPeer peer;
    std::mutex mutex;
    std::vector<std::string> heard;
    const auto hear = [&](std::string what) {
        std::lock_guard lock(mutex);
        heard.push_back(std::move(what));
    };
    Inbox inbox{[&](PeerMessage message) {
                    hear(std::get<Notification>(message).method);
                    return true;
                },
                {},
                {},
                [&] { hear("caught up"); }};
    Connection connection(runtime.executor(), std::move(peer.client_reads),
                          std::move(peer.client_writes), ConnectionOptions{{1u << 20}, 1, {}},
                          std::move(inbox));
    connection.start();
    auto pending = testing::run(runtime, connection.send_request("q", std::nullopt));
    ASSERT_TRUE(pending);
    ASSERT_TRUE(peer.read());
    // One write, well under what a pipe writes whole: the reader reads it at once.
    peer.write_raw(notification_line("a", std::nullopt) + notification_line("b", std::nullopt) +
                   R"({"jsonrpc":"2.0","id":1,"result":7})" + "\n" +
                   notification_line("c", std::nullopt));
    auto answer = testing::run(runtime, pending->answer());
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, Json(7));
    peer.write_raw(notification_line("d", std::nullopt));
    peer.close_output();
    testing::run(runtime, connection.reader_stopped(std::chrono::seconds(60)));
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "caught up", "c", "caught up", "d",
                                               "caught up"}));
}

}  // namespace
}  // namespace vorlane::agent::jsonrpc
