/*
 * Runs AcpConnection against shell scripts, a scripted agent double and hand-driven pipes, and
 * checks what it writes, what it delivers and how it ends. Opening a connection yields a pair:
 * replies come back through the request that asked, while the agent's own requests and
 * notifications come out of incoming.next(). The fixture's request waits for the outcome, whereas
 * start leaves the request running so that the test can play the agent meanwhile. The double's
 * script is set before its process starts. Shell agents that send a reply first read a line, so
 * their output cannot come before the request.
 */
#include "agent/acp/acp_connection.hpp"
#include "../support/acp_double.hpp"
#include "../support/failure_printer.hpp"
#include "../support/scripted_peer.hpp"
#include "agent/acp/start_failures.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

namespace vorlane::agent::acp {
namespace {

using agent::testing::AcpDouble;
using agent::testing::ChildHost;
using agent::testing::run_on;
using nlohmann::json;
namespace asio = boost::asio;

// gtest builds a new fixture for each TEST_F, so the runtime, the child processes and the double's
// record of received lines belong to one test. Within a test the double outlives a single
// connection, which lets its record span several of them.
class AcpConnectionTest : public ::testing::Test {
  protected:
    // A connection to a shell script standing in for the agent.
    AcpConnection::Opened shell_agent(const std::string& script) {
        return AcpConnection::connect(host.runtime.executor(),
                                      host.spawn("/bin/sh", {"-c", script}));
    }
    // Takes request id 1 for the first request sent over it, as the numbering test below shows.
    AcpConnection::Opened double_agent() {
        return AcpConnection::connect(host.runtime.executor(), host.spawn(agent.cli()));
    }
    // The SDK serves nothing before initialize.
    AcpConnection::Opened initialized_double_agent() {
        auto opened = double_agent();
        // Uses EXPECT because ASSERT returns without a value, which a function that returns Opened
        // cannot do. The handshake also uses up id 1, so the caller's first own request goes out
        // as id 2.
        EXPECT_TRUE(request(*opened.connection, "initialize", {{"protocolVersion", 1}}));
        return opened;
    }
    Result<json, AcpError> request(AcpConnection& connection, std::string method,
                                   json params = json::object()) {
        // Drives the request to its end before returning, so the agent must be able to answer
        // without further help from the test thread. When the test has to act in between, use
        // start.
        return run_on(host.runtime.executor(), connection.request(std::move(method), params));
    }

    // Starts a request on its own task: it is written at once and awaited through the future.
    std::future<std::optional<Result<json, AcpError>>> start(std::shared_ptr<AcpConnection> to,
                                                             std::string method,
                                                             json params = json::object()) {
        // The lambda captures nothing and takes its arguments by value: they are kept in the
        // coroutine's frame, while the closure itself is gone once start returns. The shared
        // pointer keeps the connection alive until the reply is there. The optional gives co_spawn
        // a default-constructible value to pass along when the coroutine throws.
        auto ask = [](std::shared_ptr<AcpConnection> to, std::string method,
                      json params) -> asio::awaitable<std::optional<Result<json, AcpError>>> {
            auto reply = co_await to->request(std::move(method), std::move(params));
            co_return reply;
        };
        // The task gets a strand of its own, so its steps do not run at the same time even if
        // several threads serve the executor. An exception thrown in the task comes out of the
        // future's get().
        return asio::co_spawn(asio::make_strand(host.runtime.executor()),
                              ask(std::move(to), std::move(method), std::move(params)),
                              asio::use_future);
    }

    ChildHost host;
    AcpDouble agent;
};

TEST_F(AcpConnectionTest, RequestsAreNumberedPerConnectionAndWrittenAsOneSortedLine) {
    // The second round opens a new connection to a new process and must start at id 1 again, which
    // shows that the counter belongs to the connection and not to the program.
    for (int round = 0; round < 2; ++round) {
        auto [connection, incoming] = double_agent();
        auto first =
            request(*connection, "initialize",
                    {{"protocolVersion", 1},
                     {"clientCapabilities", {{"terminal", false}, {"fs", json::object()}}}});
        ASSERT_TRUE(first);
        EXPECT_EQ((*first)["protocolVersion"], 1);
        auto second =
            request(*connection, "session/new", {{"cwd", "/"}, {"mcpServers", json::array()}});
        ASSERT_TRUE(second);
        EXPECT_EQ((*second)["sessionId"], "s-1");
    }
    // The double has recorded both rounds in order: ids 1 and 2 from the first connection, then 1
    // and 2 from the second. The full text is compared for one line; there "fs" precedes
    // "terminal" although the test passed them the other way round, because json objects keep
    // their keys sorted.
    const auto lines = agent.received_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[0],
        R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"clientCapabilities":{"fs":{},"terminal":false},"protocolVersion":1}})");
    EXPECT_EQ(json::parse(lines[1])["id"], 2);
    EXPECT_EQ(json::parse(lines[2])["id"], 1);
    EXPECT_EQ(json::parse(lines[3])["id"], 2);
}

TEST_F(AcpConnectionTest, AnErrorObjectOfTheAgentReachesTheRequest) {
    // Replaces the double's answer to session/new with an error object; initialize still succeeds,
    // so the failure below belongs to the second request.
    agent.script({{"methods",
                   {{"session/new",
                     {{"error", {{"code", -32000}, {"message", "Authentication required"}}}}}}}});
    auto [connection, incoming] = initialized_double_agent();
    auto reply = request(*connection, "session/new", {{"cwd", "/"}, {"mcpServers", json::array()}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(),
              AcpError::from_peer({-32000, "Authentication required", std::nullopt}));
    // An error sent by the agent is a complete answer to one request. It must not be treated like
    // a broken pipe, so the connection stays open.
    EXPECT_FALSE(connection->is_closed());
}

TEST_F(AcpConnectionTest, TheAgentsRequestsAndNotificationsAreQueuedAndAnswered) {
    // While the prompt runs, the double sends a notification and then a request of its own, and
    // ends the turn with the result. The order of the steps matters because serve takes the
    // messages off in that same order.
    agent.script({{"methods",
                   {{"session/prompt",
                     {{"steps",
                       {{{"update",
                          {{"sessionUpdate", "agent_message_chunk"},
                           {"content", {{"type", "text"}, {"text", "hi"}}}}}},
                        {{"request",
                          {{"method", "fs/read_text_file"},
                           {"params", {{"sessionId", "s-1"}, {"path", "/etc/passwd"}}}}}}}},
                      {"result", {{"stopReason", "end_turn"}}}}}}}});
    auto [connection, incoming] = initialized_double_agent();
    // Started and not awaited, because the test has to serve the agent's messages while the prompt
    // is still open.
    auto prompt =
        start(connection, "session/prompt", {{"sessionId", "s-1"}, {"prompt", json::array()}});
    // The coroutine reaches connection and incoming through this closure, so the closure is named
    // and stays in scope until run_on has finished.
    auto serve = [&]() -> asio::awaitable<void> {
        auto update = co_await incoming.next();
        EXPECT_TRUE(update && std::holds_alternative<AgentNotification>(*update));
        auto asked = co_await incoming.next();
        EXPECT_TRUE(asked && std::holds_alternative<AgentRequest>(*asked));
        // ASSERT cannot be used in a coroutine, since it expands to a plain return. The check is
        // therefore repeated as a condition, which keeps std::get from throwing after a failed
        // EXPECT.
        if (asked && std::holds_alternative<AgentRequest>(*asked)) {
            auto& ask = std::get<AgentRequest>(*asked);
            EXPECT_EQ(ask.method, "fs/read_text_file");
            AcpReply refusal{AcpReply::Error{-32601, "Method not found"}};
            // The answer must carry the id the agent chose. It is unrelated to the ids of the
            // connection's own requests.
            auto respond = connection->respond(ask.id, std::move(refusal));
            co_await std::move(respond);
        }
    };
    run_on(host.runtime.executor(), serve());
    auto reply = prompt.get();
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ((**reply)["stopReason"], "end_turn");
    // Read after the prompt has ended; exactly one answer shows that the notification was not
    // answered as well.
    ASSERT_EQ(agent.answers().size(), 1u);
    EXPECT_EQ(agent.answers()[0]["error"]["code"], -32601);
}

// Lines an agent written to misbehave sends while a request waits. Each request ends by itself:
// with its reply when the line is to be passed over, or with the failure the line causes.
TEST_F(AcpConnectionTest, HostileLinesNeitherCrashTheConnectionNorLeaveARequestWaiting) {
    // 200,000 levels make a line of about 400 kB. That is far below the 16 MiB cap, so these cases
    // test the handling of depth and not of length.
    const std::string nested = std::string(200000, '[') + std::string(200000, ']');
    const std::string update = R"({"jsonrpc":"2.0","method":"session/update","params":)";
    const json parse_error = {{"code", -32700}, {"message", "Parse error"}};
    // With failure and replied_with both empty, the line must be passed over: the peer then sends
    // a normal reply, and the request has to succeed with it.
    struct Case {
        const char* name;
        std::string line;  // "{ID}" stands for the waiting request's id
        // The request's failure; none when it gets a reply.
        std::optional<AcpError> failure = std::nullopt;
        // What the connection writes back to the line.
        std::optional<json> agent_gets = std::nullopt;
        // The result when the line itself is the reply; else the agent replies next.
        std::optional<json> replied_with = std::nullopt;
    };
    // In the deep reply 33 characters precede the brackets when the id is 1, so the error is
    // expected at the 128th bracket, column 33 + 128 = 161. The lone surrogate becomes U+FFFD,
    // whose UTF-8 bytes are EF BF BD; the literal is split after them because a following "b"
    // would be read as one more hex digit. The last line is 17 MiB long, one more than the cap.
    const Case cases[] = {
        {"a request with a deep id",
         R"({"jsonrpc":"2.0","id":)" + nested + R"(,"method":"session/request_permission"})"},
        {"a tool call with a deep raw input",
         update + R"({"sessionId":"s","update":{"sessionUpdate":"tool_call","rawInput":)" + nested +
             "}}}"},
        {"a tool call update with a deep cell",
         update +
             R"({"sessionId":"s","update":{"sessionUpdate":"tool_call_update","rawOutput":{"structuredContent":{"rows":[{"a":)" +
             nested + "}]}}}}}"},
        {"a deep request",
         R"({"jsonrpc":"2.0","id":"r1","method":"fs/read","params":)" + nested + "}", std::nullopt,
         json{{"error", parse_error}, {"id", "r1"}, {"jsonrpc", "2.0"}}},
        {"a deep reply", R"({"jsonrpc":"2.0","id":{ID},"result":)" + nested + "}",
         AcpError::of(AcpError::Kind::Unreadable,
                      "recursion limit exceeded at line 1 column " + std::to_string(33 + 128))},
        {"a lone surrogate", R"({"jsonrpc":"2.0","id":{ID},"result":{"stopReason":"a\ud800b"}})",
         std::nullopt, std::nullopt,
         json{{"stopReason",
               "a\xEF\xBF\xBD"
               "b"}}},
        {"an invalid UTF-8 byte", "{\"jsonrpc\":\"2.0\",\"id\":{ID},\"result\":\"\xff\"}",
         AcpError::of(AcpError::Kind::Closed)},
        {"a line of 17 MiB", std::string(17u << 20, 'a'), AcpError::of(AcpError::Kind::Oversized)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer and connection for each case, since some lines close the connection and the
        // expected column relies on the request having id 1.
        agent::testing::ScriptedPeer peer;
        auto [connection, incoming] = AcpConnection::connect(
            host.runtime.executor(),
            {std::move(peer.client_reads), std::move(peer.client_writes), nullptr, nullptr});
        auto reply = start(connection, "session/prompt");
        // Read before the hostile line is sent, because its id replaces {ID} and because the
        // request must already be waiting when the line arrives.
        auto asked = *peer.read();
        // The last argument is true just for the deep request, whose id "r1" stands before the
        // nesting and can be answered with a parse error. In the other cases nothing is to come
        // back.
        EXPECT_EQ(peer.write_hostile(c.line, asked["id"], c.agent_gets.has_value()), c.agent_gets);
        if (!c.failure && !c.replied_with)
            peer.answer(asked, json{{"stopReason", "end_turn"}});
        // A bounded wait turns a request that hangs into a failure of this case, where get() would
        // block the whole test run.
        if (reply.wait_for(vorlane::testing::hang_limit) != std::future_status::ready) {
            ADD_FAILURE() << "the request did not end by itself";
            continue;  // closing the peer's pipes ends it
        }
        auto outcome = reply.get();
        ASSERT_TRUE(outcome);
        if (c.failure) {
            ASSERT_FALSE(*outcome);
            EXPECT_EQ(outcome->error(), *c.failure);
            continue;
        }
        ASSERT_TRUE(*outcome) << outcome->error().detail;
        EXPECT_EQ(**outcome, c.replied_with.value_or(json{{"stopReason", "end_turn"}}));
        EXPECT_FALSE(connection->is_closed());
    }
}

TEST_F(AcpConnectionTest, LinesThatAreNoReplyToThisRequestAreSkipped) {
    // Eight lines come before the right one: an empty one, one of spaces, words, an array, and
    // objects whose id is "1", -1, 1.0 or 9. None may complete request 1, so the string and the
    // float do not count as the number 1. The reply that does match ends in \r\n, which must not
    // spoil it. The sleep keeps the output open, so its end plays no part here.
    auto [connection, incoming] = shell_agent(
        R"(read line; printf '\n   \nplain words\n[1]\n{"id":"1","result":"s"}\n{"id":-1,"result":"n"}\n)"
        R"({"id":1.0,"result":"f"}\n{"id":9,"result":"other"}\n{"id":1,"jsonrpc":"2.0","result":"right"}\r\n'; sleep 5)");
    auto reply = request(*connection, "probe");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "right");
}

TEST_F(AcpConnectionTest, TheEndOfTheOutputFailsEveryWaitingRequestAndTheConnectionStaysClosed) {
    // The shell exits after reading two lines, so neither request can miss its turn to be written.
    // Which of the two arrives first does not matter.
    auto [connection, incoming] = shell_agent("read a; read b; exit 0");
    // Both are written and waiting when the shell exits.
    auto first = start(connection, "a");
    auto second = start(connection, "b");
    for (auto* reply : {&first, &second}) {
        auto outcome = reply->get();
        // The outer optional says that the task delivered something, the inner result that the
        // request failed.
        ASSERT_TRUE(outcome && !*outcome);
        EXPECT_EQ(outcome->error(), AcpError::of(AcpError::Kind::Closed));
    }
    EXPECT_TRUE(connection->is_closed());
    // After the end, a new request fails with the same Closed error, a notification fails too, and
    // the incoming queue reports its end with nullopt. A loop over incoming.next() can therefore
    // stop there.
    auto later = request(*connection, "c");
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error(), AcpError::of(AcpError::Kind::Closed));
    auto note = run_on(host.runtime.executor(), connection->notify("n", json::object()));
    EXPECT_FALSE(note);
    EXPECT_TRUE(run_on(host.runtime.executor(), incoming.next()) == std::nullopt);
}

TEST_F(AcpConnectionTest, ALineThatIsNotUtf8EndsTheConnection) {
    auto [connection, incoming] =
        shell_agent(R"(read line; printf '\377\n{"id":1,"result":1}\n'; sleep 5)");
    auto reply = request(*connection, "probe");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), AcpError::of(AcpError::Kind::Closed));
    EXPECT_TRUE(connection->is_closed());
}

TEST_F(AcpConnectionTest, ALineOfSixteenMebibytesIsReadAndALongerOneClosesTheConnection) {
    // 16777216 is 16 * 1024 * 1024, exactly the cap; the line feed is not counted. The long line
    // is no message and is skipped, so the reply after it arrives.
    auto [fits, fits_incoming] = shell_agent(
        R"(read line; head -c 16777216 /dev/zero | tr '\0' a; printf '\n{"id":1,"result":"after"}\n'; sleep 5)");
    auto after = request(*fits, "probe");
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, "after");

    // One byte more, 16777217, and the reply that follows is no longer delivered: the request
    // fails as Oversized.
    auto [too_long, too_long_incoming] = shell_agent(
        R"(read line; head -c 16777217 /dev/zero | tr '\0' a; printf '\n{"id":1,"result":"after"}\n'; sleep 5)");
    auto closed = request(*too_long, "probe");
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), AcpError::of(AcpError::Kind::Oversized));
    EXPECT_TRUE(too_long->is_closed());
}

TEST_F(AcpConnectionTest, AFailedWriteClosesTheConnectionWhileTheReaderGoesOn) {
    // The shell closes its standard input and then reports this on standard error. Its later line
    // comes after a second's pause, which leaves time for the write to fail first.
    auto [connection, incoming] = shell_agent(
        R"(exec 0<&-; echo closed >&2; sleep 1; printf '{"method":"late"}\n'; sleep 5)");
    // Without this wait the notification could still land in a pipe that has a reader, and the
    // write would succeed.
    vorlane::testing::wait_until([&] { return !connection->stderr_lines(1).empty(); });
    auto note = run_on(host.runtime.executor(), connection->notify("n", json::object()));
    ASSERT_FALSE(note);
    // Closed refers to sending here: the reader still delivers what the agent writes afterwards,
    // so a caller may find messages in incoming on a closed connection.
    EXPECT_TRUE(connection->is_closed());
    auto late = run_on(host.runtime.executor(), incoming.next());
    ASSERT_TRUE(late);
    EXPECT_EQ(std::get<AgentNotification>(*late).method, "late");
}

TEST_F(AcpConnectionTest, TimeOutTextsEndWithTheLastTwelveLinesOfStandardError) {
    // With nothing on standard error the text is the bare sentence, without a trailing line feed.
    auto [quiet, quiet_incoming] = shell_agent("sleep 5");
    EXPECT_EQ(agent_timeout_error("GitHub Copilot", "answer", std::chrono::seconds(60), *quiet),
              core::IpcError::agent("GitHub Copilot did not answer within 60 seconds."));

    auto [noisy, noisy_incoming] =
        shell_agent("i=1; while [ $i -le 20 ]; do echo \"err $i\" >&2; i=$((i+1)); done; sleep 5");
    vorlane::testing::wait_until([&] { return noisy->stderr_lines(20).size() == 20; });
    std::string expected = "GitHub Copilot did not answer within 60 seconds.";
    // Twelve of 20 lines are kept: 20 - 12 = 8 are dropped, and the first one shown is "err 9".
    for (int i = 9; i <= 20; ++i)
        expected += "\nerr " + std::to_string(i);
    EXPECT_EQ(agent_timeout_error("GitHub Copilot", "answer", std::chrono::seconds(60), *noisy),
              core::IpcError::agent(expected));
}

}  // namespace
}  // namespace vorlane::agent::acp
