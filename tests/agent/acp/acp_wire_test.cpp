/*
 * Checks the text layer below the connection, without processes or pipes. Outgoing messages become
 * one line of JSON each; incoming bytes are first cut into lines by LineFramer, and read_line then
 * sorts a line into a reply, a message of the agent or a line to skip. The framer reports faults
 * of the stream, such as excess length or bad UTF-8, while read_line deals with content and skips
 * what it cannot match.
 */
#include "agent/acp/acp_wire.hpp"
#include "agent/acp/line_framer.hpp"
#include "agent/acp/start_failures.hpp"

#include <gtest/gtest.h>

namespace vorlane::agent::acp {
namespace {

using nlohmann::json;

// The expected line feed is a separate literal because a raw string would keep \n as two
// characters. Keys are sorted at every level, so "name" precedes "version" though it was passed
// second. A reply repeats the id with its type: the string "7" stays quoted and the number 7 does
// not.
TEST(AcpWire, MessagesAreOneCompactLineWithKeysInByteOrder) {
    const json params = {{"protocolVersion", 1},
                         {"clientInfo", {{"version", "0.1.0"}, {"name", "x"}}}};
    EXPECT_EQ(
        request_line(1, "initialize", params),
        R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"clientInfo":{"name":"x","version":"0.1.0"},"protocolVersion":1}})"
        "\n");
    EXPECT_EQ(notification_line("session/cancel", {{"sessionId", "s"}}),
              R"({"jsonrpc":"2.0","method":"session/cancel","params":{"sessionId":"s"}})"
              "\n");
    EXPECT_EQ(reply_line(json("7"), AcpReply{AcpReply::Result{{{"outcome", "x"}}}}),
              R"({"id":"7","jsonrpc":"2.0","result":{"outcome":"x"}})"
              "\n");
    EXPECT_EQ(reply_line(json(7), AcpReply{AcpReply::Error{-32601, "Method not found"}}),
              R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})"
              "\n");
}

// A reply needs an id that is an unsigned 64-bit integer. 18446744073709551616 is 2^64, one more
// than fits, and is skipped just like the string, negative, fractional and null ids.
TEST(AcpWire, LinesThatAreNotMessagesOrMatchNoRequestAreSkipped) {
    for (const char* line :
         {"", "   ", "plain words", "[1,2]", R"({"id":"1","result":1})", R"({"id":-1,"result":1})",
          R"({"id":1.0,"result":1})", R"({"result":1})", R"({"id":null,"result":1})",
          R"({"id":18446744073709551616,"result":1})"}) {
        EXPECT_TRUE(std::holds_alternative<SkippedLine>(read_line(line))) << line;
    }
}

TEST(AcpWire, RepliesCarryTheirResultOrTheAgentsError) {
    struct Case {
        const char* line;
        json result;
        std::optional<AcpError> error;
    };
    // An object with a valid id counts as a reply even if it has no result, which then reads as
    // null. An "error" key makes it a failure even when its value is null. Codes that are no
    // 64-bit signed integer become 0, as with 1.5 and with 9223372036854775808, which is 2^63; the
    // message is kept. A "method" that is not a string does not turn the line into a request.
    const Case cases[] = {
        {R"({"id":1,"jsonrpc":"2.0","result":{"a":1}})", {{"a", 1}}, std::nullopt},
        {"{\"id\":1,\"result\":5}\r", 5, std::nullopt},
        {R"({"id":1})", nullptr, std::nullopt},
        {R"({"id":1,"error":{"code":-32000,"message":"Authentication required"}})", nullptr,
         AcpError::remote(-32000, "Authentication required")},
        {R"({"id":1,"error":{}})", nullptr,
         AcpError::remote(0, "The agent reported an error without a message.")},
        {R"({"id":1,"error":null})", nullptr,
         AcpError::remote(0, "The agent reported an error without a message.")},
        {R"({"id":1,"error":{"code":1.5,"message":""}})", nullptr, AcpError::remote(0, "")},
        {R"({"id":1,"error":{"code":9223372036854775808,"message":"big"}})", nullptr,
         AcpError::remote(0, "big")},
        {R"({"id":1,"method":7,"result":2})", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = read_line(c.line);
        ASSERT_TRUE(std::holds_alternative<ReplyLine>(read)) << c.line;
        const auto& reply = std::get<ReplyLine>(read);
        EXPECT_EQ(reply.id, 1u) << c.line;
        EXPECT_EQ(reply.result, c.result) << c.line;
        EXPECT_EQ(reply.error, c.error) << c.line;
    }
}

// A string "method" decides that the line comes from the agent, and the id then tells the kinds
// apart: 7 makes a request, while null counts as no id and makes a notification. Spaces around the
// object are accepted, and missing params read as null.
TEST(AcpWire, MessagesWithAMethodAreTheAgentsRequestsOrNotifications) {
    auto notification =
        read_line(R"( {"jsonrpc":"2.0","method":"session/update","params":{"a":1}} )");
    ASSERT_TRUE(std::holds_alternative<AgentMessage>(notification));
    auto& n = std::get<AgentNotification>(std::get<AgentMessage>(notification));
    EXPECT_EQ(n.method, "session/update");
    EXPECT_EQ(n.params, (json{{"a", 1}}));

    auto null_id = read_line(R"({"id":null,"method":"x"})");
    EXPECT_TRUE(std::holds_alternative<AgentNotification>(std::get<AgentMessage>(null_id)));

    auto request = read_line(R"({"id":7,"method":"fs/read_text_file"})");
    auto& r = std::get<AgentRequest>(std::get<AgentMessage>(request));
    EXPECT_EQ(r.id, json(7));
    EXPECT_EQ(r.method, "fs/read_text_file");
    EXPECT_TRUE(r.params.is_null());
}

TEST(LineFramer, CutsAtLineFeedsAndKeepsALastUnfinishedLine) {
    LineFramer framer;
    std::vector<std::string> lines;
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    // "tw" has no line feed yet and is held back until the next feed completes it to "two\r". The
    // carriage return stays, since read_line copes with it. Finish hands over "three", which would
    // otherwise be lost.
    EXPECT_FALSE(framer.feed("one\ntw", sink));
    EXPECT_FALSE(framer.feed("o\r\n\nthree", sink));
    EXPECT_FALSE(framer.finish(sink));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two\r", "", "three"}));
}

TEST(LineFramer, ALineOverTheCapOrNotUtf8IsAFaultThatStaysAFault) {
    std::vector<std::string> lines;
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    LineFramer capped(8);
    // With a cap of 8 the first line just fits and "1234" stays pending. The next five bytes make
    // it 9, a fault even though no line feed has come.
    EXPECT_FALSE(capped.feed("12345678\n1234", sink));
    EXPECT_EQ(capped.feed("56789", sink), FramingFault::LineTooLong);
    // The fault is permanent: the line feed does not start afresh, and "ok" is not handed over.
    EXPECT_EQ(capped.feed("\nok\n", sink), FramingFault::LineTooLong);
    EXPECT_EQ(lines, (std::vector<std::string>{"12345678"}));

    LineFramer utf8;
    lines.clear();
    // C3 opens a two-byte sequence and 28 cannot continue it. The line before the bad one is still
    // delivered; the one after it is not.
    EXPECT_EQ(utf8.feed("fine\n\xC3\x28\nlater\n", sink), FramingFault::NotUtf8);
    EXPECT_EQ(lines, (std::vector<std::string>{"fine"}));
}

// Joining the tail must not leave a stray line feed when there are no lines.
TEST(AcpWire, TheStandardErrorTailFollowsOnItsOwnLines) {
    EXPECT_EQ(append_stderr_tail("Stopped.", {}), "Stopped.");
    EXPECT_EQ(append_stderr_tail("Stopped.", {"a", "b"}), "Stopped.\na\nb");
}

}  // namespace
}  // namespace vorlane::agent::acp
