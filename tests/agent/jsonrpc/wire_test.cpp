// The JSON-RPC wire without I/O: lines cut from bytes, what each line is, the lines we write, and
// the table of requests that wait.
#include <gtest/gtest.h>

#include "agent/jsonrpc/line_framer.hpp"
#include "agent/jsonrpc/message_lines.hpp"
#include "agent/jsonrpc/message_reader.hpp"
#include "agent/jsonrpc/pending_table.hpp"

namespace vorlane::agent::jsonrpc {
namespace {

using Lines = std::vector<std::string>;

// One framer takes the chunks in order and keeps an unfinished line between calls, so a test can
// split a line over two calls. The fault feed may report is dropped here, which limits this helper
// to input that stays within the framer's rules.
Lines frame(LineFramer& framer, std::initializer_list<std::string_view> chunks) {
    Lines lines;
    for (auto chunk : chunks)
        framer.feed(chunk, lines);
    return lines;
}

TEST(JsonRpcFraming, LinesAreCutAtLineFeedsAcrossChunksWithoutBlankOnesAndALastOneCounts) {
    LineFramer framer({100, Utf8Policy::Replace});
    // The second chunk ends the first object with "\r\n", then brings an empty line and one of two
    // spaces, and neither is handed over. The unfinished {"c" stays in the framer for the next
    // call.
    EXPECT_EQ(frame(framer, {"{\"a\":", "1}\r\n\n  \n{\"b\"", ":2}\n{\"c\""}),
              (Lines{"{\"a\":1}", "{\"b\":2}"}));
    // Only one carriage return belongs to the line end, so "two\r\r\n" keeps the other.
    EXPECT_EQ(frame(framer, {":3}\n", "two\r\r\n", "last"}), (Lines{"{\"c\":3}", "two\r"}));
    Lines rest;
    // finish hands over "last", which never got a line feed. A false result means there was no
    // fault.
    EXPECT_FALSE(framer.finish(rest));
    EXPECT_EQ(rest, Lines{"last"});
}

TEST(JsonRpcFraming, ALineOverTheCapIsAFaultThatStays) {
    LineFramer framer({8, Utf8Policy::Replace});
    Lines lines;
    // Eight bytes fit a cap of 8, and the four after the line feed start a new count.
    EXPECT_FALSE(framer.feed("12345678\n1234", lines));
    // 4 + 5 = 9 bytes pass the cap before a line feed has come, so the fault does not wait for the
    // line to end.
    EXPECT_EQ(framer.feed("56789", lines), FramingFault::LineTooLong);
    // The line feed does not bring the framer back in step: "ok" is never cut, and finish repeats
    // the fault. The line completed before it stays delivered.
    EXPECT_EQ(framer.feed("\nok\n", lines), FramingFault::LineTooLong);
    EXPECT_EQ(framer.finish(lines), FramingFault::LineTooLong);
    EXPECT_EQ(lines, Lines{"12345678"});
}

TEST(JsonRpcFraming, InvalidUtf8IsReplacedOrRefusedAsThePolicySays) {
    LineFramer replacing({100, Utf8Policy::Replace});
    // 0xC3 opens a two-byte sequence, but 0x28 is "(" and cannot continue it. Only the first byte
    // becomes U+FFFD, and the bracket survives.
    EXPECT_EQ(frame(replacing, {"fine\n\xC3\x28\nlater\n"}),
              (Lines{"fine", "\xEF\xBF\xBD(", "later"}));

    LineFramer refusing({100, Utf8Policy::Refuse});
    Lines lines;
    // Refusal stops at the bad line: "fine" was already handed over, while "later" is not,
    // although it is valid.
    EXPECT_EQ(refusing.feed("fine\n\xC3\x28\nlater\n", lines), FramingFault::NotUtf8);
    EXPECT_EQ(lines, Lines{"fine"});
}

TEST(JsonRpcReading, MessagesWithAStringMethodAreThePeersRequestsOrNotifications) {
    auto notification =
        read_message(R"( {"jsonrpc":"2.0","method":"session/update","params":{"a":1}} )");
    // std::get throws on any other alternative, so a line read as the wrong kind fails the test
    // here. The spaces around the object do no harm.
    auto& n = std::get<Notification>(notification);
    EXPECT_EQ(n.method, "session/update");
    EXPECT_EQ(n.params, (Json{{"a", 1}}));

    // A null id counts as no id, which makes this a notification and not a request to be answered.
    EXPECT_TRUE(std::holds_alternative<Notification>(read_message(R"({"id":null,"method":"x"})")));
    // A repeated key keeps its last value, at any depth.
    auto repeated = read_message(
        R"({"jsonrpc":"2.0","method":"x","params":{"a":1,"a":{"b":1,"b":2}},"method":"y"})");
    EXPECT_EQ(std::get<Notification>(repeated).method, "y");
    EXPECT_EQ(std::get<Notification>(repeated).params, (Json{{"a", {{"b", 2}}}}));

    // The "jsonrpc" member is not required, and absent params read as null, not as an empty
    // object.
    auto request = read_message(R"({"id":7,"method":"fs/read_text_file"})");
    auto& r = std::get<Request>(request);
    EXPECT_EQ(r.id, Json(7));
    EXPECT_EQ(r.method, "fs/read_text_file");
    // An id is kept as whatever JSON the peer chose, even an object, because the answer has to
    // carry it back unchanged.
    EXPECT_TRUE(r.params.is_null());
    EXPECT_EQ(std::get<Request>(read_message(R"({"id":{"a":1},"method":"x"})")).id,
              (Json{{"a", 1}}));
}

TEST(JsonRpcReading, AnswersCarryTheirResultOrThePeersErrorAsItCame) {
    struct Case {
        const char* line;
        Outcome outcome;
    };
    // A line without a string method is an answer: "method":7 does not make it a request, and a
    // missing result reads as null. Any "error" member, even null or a string, makes the outcome
    // an error. A code that is no 64-bit signed integer reads as 0 with the message kept: 1.5 is a
    // fraction, and 9223372036854775808 is one past the largest.
    const Case cases[] = {
        {R"({"id":1,"jsonrpc":"2.0","result":{"a":1}})", Json{{"a", 1}}},
        {"{\"id\":1,\"result\":5}\r", Json(5)},
        {R"({"id":1})", Json()},
        {R"({"id":1,"method":7,"result":2})", Json(2)},
        {R"({"id":1,"error":{"code":-32000,"message":"Authentication required"}})",
         RpcError{-32000, "Authentication required", std::nullopt}},
        {R"({"id":1,"error":{}})", RpcError{}},
        {R"({"id":1,"error":null})", RpcError{}},
        {R"({"id":1,"error":"boom"})", RpcError{}},
        {R"({"id":1,"error":{"code":1.5,"message":""}})", RpcError{0, "", std::nullopt}},
        {R"({"id":1,"error":{"code":9223372036854775808,"message":"big"}})",
         RpcError{0, "big", std::nullopt}},
        {R"({"id":1,"error":{"code":-1,"message":"m","data":[1]}})",
         RpcError{-1, "m", Json::array({1})}},
        {R"({"id":1,"result":"first","result":"last"})", Json("last")},
        {R"({"id":1,"result":"\ud800"})", Json("\xEF\xBF\xBD")},
    };
    for (const auto& c : cases) {
        auto read = read_message(c.line);
        ASSERT_TRUE(std::holds_alternative<Response>(read)) << c.line;
        const auto& response = std::get<Response>(read);
        EXPECT_EQ(request_number(response.id), 1u) << c.line;
        EXPECT_EQ(response.outcome, c.outcome) << c.line;
    }
}

TEST(JsonRpcReading, OnlyIntegersFromZeroUpNumberOurRequests) {
    // 1.0 is refused although its value is whole, because it is written as a floating-point
    // number. 18446744073709551616 is 2^64, one more than an unsigned 64-bit number holds.
    for (const char* id : {R"("1")", "-1", "1.0", "null", "18446744073709551616", "[1]"})
        EXPECT_FALSE(request_number(Json::parse(id))) << id;
    EXPECT_EQ(request_number(Json::parse("18446744073709551615")), 18446744073709551615u);
    EXPECT_EQ(request_number(Json(0)), 0u);
}

TEST(JsonRpcReading, LinesThatCannotBeReadKeepTheirTopLevelIdAndSayWhy) {
    // The brackets balance, so depth alone makes these lines unreadable.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    struct Case {
        std::string line;
        std::optional<Json> id;
        bool names_a_method;
        std::string description;
    };
    // The column is the length of the text before the brackets plus 128: {"id":3,"result": has 17
    // characters, giving 145. An id that is itself too deep is lost, and valid JSON that is no
    // object gets a description without a position.
    const Case cases[] = {
        {R"({"id":3,"result":)" + deep + "}", Json(3), false,
         "recursion limit exceeded at line 1 column 145"},
        {R"({"id":"s","method":"elicitation/create","params":)" + deep + "}", Json("s"), true,
         "recursion limit exceeded at line 1 column 177"},
        {R"({"id":4,"result":"\ud8"})", Json(4), false, "invalid escape at line 1 column 23"},
        {R"({"id":)" + deep + "}", std::nullopt, false,
         "recursion limit exceeded at line 1 column 134"},
        {"plain words", std::nullopt, false, "expected value at line 1 column 1"},
        {"[1,2]", std::nullopt, false, "the message is not a JSON object"},
        {"7", std::nullopt, false, "the message is not a JSON object"},
    };
    for (const auto& c : cases) {
        auto read = read_message(c.line);
        ASSERT_TRUE(std::holds_alternative<Unreadable>(read)) << c.line.substr(0, 60);
        const auto& line = std::get<Unreadable>(read);
        EXPECT_EQ(line.id, c.id) << c.line.substr(0, 60);
        // The id with this flag tells a peer's unreadable request, which can be refused, from an
        // unreadable answer, which must fail the call that waits for it.
        EXPECT_EQ(line.names_a_method, c.names_a_method) << c.line.substr(0, 60);
        EXPECT_EQ(line.description, c.description) << c.line.substr(0, 60);
    }
}

TEST(JsonRpcLines, OneCompactLineWithKeysInByteOrder) {
    // The keys are given out of order at both depths, so the expected line shows that nested
    // objects are sorted too.
    const Json params{{"zeta", 1}, {"alpha", {{"b", 1}, {"a", 2}}}};
    EXPECT_EQ(
        request_line(7, "tools/call", params),
        R"({"id":7,"jsonrpc":"2.0","method":"tools/call","params":{"alpha":{"a":2,"b":1},"zeta":1}})"
        "\n");
    EXPECT_EQ(notification_line("notifications/initialized", std::nullopt),
              R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
              "\n");
    // The string "7" must not turn into the number 7, or the peer could not match the answer to
    // its request.
    EXPECT_EQ(answer_line(Json("7"), Json{{"outcome", "x"}}),
              R"({"id":"7","jsonrpc":"2.0","result":{"outcome":"x"}})"
              "\n");
    EXPECT_EQ(answer_line(Json(7), RpcError{-32601, "Method not found", std::nullopt}),
              R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})"
              "\n");
    // An absent message is still written, as an empty string, while absent data is left out as in
    // the line above.
    EXPECT_EQ(answer_line(Json(1), RpcError{-1, std::nullopt, Json{{"b", 1}}}),
              R"({"error":{"code":-1,"data":{"b":1},"message":""},"id":1,"jsonrpc":"2.0"})"
              "\n");
    // The byte 0xFF is never valid UTF-8. It goes out as U+FFFD, so bad text in params still gives
    // a valid line.
    EXPECT_EQ(notification_line("n", Json("\xff")), R"({"jsonrpc":"2.0","method":"n","params":"�"})"
                                                    "\n");
}

TEST(JsonRpcLines, AnErrorSummaryQuotesTheDataCompactly) {
    EXPECT_EQ(error_summary({-32602, "bad", std::nullopt}), "-32602: bad");
    EXPECT_EQ(error_summary({-1, "bad", Json{{"b", 1}, {"a", 2}}}), R"(-1: bad({"a":2,"b":1}))");
    EXPECT_EQ(error_summary({0, std::nullopt, std::nullopt}), "0: ");
}

TEST(JsonRpcPending, AnswersReachTheirWaitersInAnyOrderAndOnce) {
    // The argument is the first number handed out.
    PendingTable<std::string> table(1);
    EXPECT_EQ(table.add("first"), 1u);
    EXPECT_EQ(table.add("second"), 2u);
    EXPECT_EQ(table.take(Json(2)), "second");
    EXPECT_EQ(table.take(Json(2)), std::nullopt);
    // The string "1" does not match request 1, and the failed take leaves that request waiting.
    EXPECT_EQ(table.take(Json("1")), std::nullopt);
    EXPECT_TRUE(table.waiting(1));
    // Number 2 is free again but is not reused, so a late second answer to it cannot reach a newer
    // request.
    EXPECT_EQ(table.add("third"), 3u);
    // Whoever is left comes out in the order of their numbers, and the table is empty afterwards.
    EXPECT_EQ(table.take_all(), (std::vector<std::string>{"first", "third"}));
    EXPECT_FALSE(table.waiting(1));
}

}  // namespace
}  // namespace vorlane::agent::jsonrpc
