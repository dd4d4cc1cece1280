// Clients that go away or cancel while a statement runs, and many clients at once.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "double_process.hpp"
#include "wire_client.hpp"

namespace vorlane::double_engine::testing {
namespace {

// "SELECT flood" asks for 2000 rows with 65536-byte cells, at least 2000 x 65536 = 131,072,000
// bytes, so plenty is left to send when a client leaves after the first message. "SELECT forever"
// describes its column and gives one row before it hangs. "SELECT slowly" sleeps 600000 ms, ten
// minutes, and has no columns step, so nothing reaches the client before the wait ends or is cut
// short.
constexpr const char* kScenario = R"json({
  "statements": [
    {"sql": "SELECT flood", "steps": [{"columns": ["a", "b"]}, {"rows": 2000, "cell_bytes": 65536}]},
    {"sql": "SELECT forever", "steps": [{"columns": ["a"]}, {"rows": 1}, {"hang": true}]},
    {"sql": "SELECT slowly", "steps": [{"sleep_ms": 600000}]}
  ]
})json";

// googletest builds a new fixture for each test, so every test gets its own server and a crash in
// one cannot affect the next.
class EngineDoubleAbandonment : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
    // server that never came up.
    void SetUp() override { ASSERT_TRUE(server_.ready()); }

    // The server still answers on a fresh connection.
    void expect_server_answers() {
        // The ASSERT below leaves only this helper, not the calling test, so a caller goes on
        // after a failed login. "TDCZ" is one complete answer: row description, one data row,
        // command complete, ready for query.
        WireClient client(server_.port());
        ASSERT_TRUE(client.log_in());
        const auto messages = client.query("SHOW VERSION");
        EXPECT_EQ(message_types(messages), "TDCZ");
        EXPECT_TRUE(server_.process().running());
    }

    DoubleServer server_{std::string(kScenario)};
};

TEST_F(EngineDoubleAbandonment, ClientLeavingMidResultLeavesTheServerRunning) {
    // A scripted flood, a large SQLite result, and a statement that never ends.
    const char* statements[] = {
        "SELECT flood",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000) "
        "SELECT i, 'some padding text for every row' FROM n",
        "SELECT forever",
    };
    for (const char* sql : statements) {
        WireClient client(server_.port());
        ASSERT_TRUE(client.log_in());
        ASSERT_TRUE(client.send(query_message(sql)));
        // Waiting for the row description proves that the statement has started, so the close
        // below falls in the middle of a result and not before the query was read.
        ASSERT_EQ(client.read_message()->type, 'T') << sql;
        client.close();
        expect_server_answers();
    }
    EXPECT_TRUE(server_.process().running());
}

TEST_F(EngineDoubleAbandonment, TerminateDuringAWaitEndsTheConnection) {
    // What libpq's PQfinish does to a statement that never answers: Terminate, then close.
    WireClient client(server_.port());
    ASSERT_TRUE(client.log_in());
    ASSERT_TRUE(client.send(query_message("SELECT slowly")));
    // Terminate goes out right behind the query, with no reply read in between, so the server has
    // to notice it while the statement sleeps. The client's socket stays open until the test ends,
    // so the log line must come from the server acting on Terminate and not on a dropped
    // connection.
    ASSERT_TRUE(client.send(terminate_message()));
    // The process id the client got at login ties the log line to this connection. The loop reads
    // the log again every 10 ms, because the line is written by another process at a time the test
    // cannot know.
    const std::string closed = "connection " + std::to_string(client.process_id()) + " closed";
    const auto deadline = std::chrono::steady_clock::now() + kLimits.exit;
    while (server_.log().find(closed) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(server_.log().find(closed), std::string::npos) << server_.log();
}

TEST_F(EngineDoubleAbandonment, CancelRequestEndsAWaitingStatement) {
    WireClient client(server_.port());
    ASSERT_TRUE(client.log_in());
    ASSERT_TRUE(client.send(query_message("SELECT slowly")));
    // A cancel request travels on its own connection, without a login, and names its target by
    // process id and secret. It gets no answer: the server closing that connection is the only
    // sign that it was taken.
    WireClient canceller(server_.port());
    ASSERT_TRUE(canceller.send(cancel_request(client.process_id(), client.secret())));
    EXPECT_TRUE(canceller.closed_by_server());
    const auto messages = client.read_until_ready();
    // No 'T' comes first, because "SELECT slowly" is cancelled before it has described any
    // columns. 57014 is the SQLSTATE for a cancelled query.
    ASSERT_EQ(message_types(messages), "EZ");
    EXPECT_EQ(report_fields(messages[0]).at('C'), "57014");
    EXPECT_EQ(message_types(client.query("SELECT 1")), "TDCZ") << "the next query is not cancelled";
}

TEST_F(EngineDoubleAbandonment, CancelWithAWrongSecretIsIgnored) {
    WireClient client(server_.port());
    ASSERT_TRUE(client.log_in());
    ASSERT_TRUE(client.send(query_message("SELECT forever")));
    // The row description is consumed here, so the later read starts at the one scripted row: 'D',
    // then the error and ready, which gives "DEZ".
    ASSERT_EQ(client.read_message()->type, 'T');
    WireClient canceller(server_.port());
    ASSERT_TRUE(canceller.send(cancel_request(client.process_id(), client.secret() + 1)));
    // A wrong secret gets the same silent close as a right one, so the canceller learns nothing
    // from it about the outcome.
    EXPECT_TRUE(canceller.closed_by_server());
    // The right key still ends it: the wrong one changed nothing.
    WireClient right(server_.port());
    ASSERT_TRUE(right.send(cancel_request(client.process_id(), client.secret())));
    const auto messages = client.read_until_ready();
    EXPECT_EQ(message_types(messages), "DEZ");
}

TEST_F(EngineDoubleAbandonment, OneBusyConnectionDoesNotHoldUpOthers) {
    WireClient busy(server_.port());
    ASSERT_TRUE(busy.log_in());
    ASSERT_TRUE(busy.send(query_message("SELECT slowly")));
    std::vector<std::unique_ptr<WireClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<WireClient>(server_.port()));
        ASSERT_TRUE(clients.back()->log_in());
    }
    for (auto& client : clients) {
        // All eight queries are sent before any answer is read, so they are outstanding together
        // while the busy connection still sleeps.
        ASSERT_TRUE(client->send(query_message("SHOW PROVIDERS")));
    }
    for (auto& client : clients) {
        EXPECT_EQ(message_types(client->read_until_ready()), "TDDDCZ");
    }
}

TEST_F(EngineDoubleAbandonment, SigtermStopsTheServerWithExitCodeZero) {
    WireClient busy(server_.port());
    ASSERT_TRUE(busy.log_in());
    ASSERT_TRUE(busy.send(query_message("SELECT slowly")));
    server_.process().terminate();
    // wait_for_exit reports death by a signal as 128 plus its number, which would be 143 for
    // SIGTERM. Zero therefore shows that the server handled the signal and exited by itself, even
    // with a statement waiting.
    EXPECT_EQ(server_.process().wait_for_exit(kLimits.exit), 0);
}

}  // namespace
}  // namespace vorlane::double_engine::testing
