// The double's own protocol handling: start-up, message framing, statements per Query message.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "double_process.hpp"
#include "wire_client.hpp"

namespace vorlane::double_engine::testing {
namespace {

// Uses a server without a scenario. Tests open their own connections because several of them check
// what happens before, during or after login.
class EngineDoubleWireProtocol : public ::testing::Test {
  protected:
    DoubleServer server_;
};

TEST_F(EngineDoubleWireProtocol, EncryptionRequestsAreRefusedThenStartUpSucceeds) {
    WireClient client(server_.port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(ssl_request()));
    // The answer to an encryption request is a single bare byte without a length, so read_message
    // would wait for a header that never comes. After 'N' the same connection carries on in plain
    // text.
    EXPECT_EQ(client.read_byte(), 'N');
    ASSERT_TRUE(client.send(gssenc_request()));
    EXPECT_EQ(client.read_byte(), 'N');
    ASSERT_TRUE(client.send(startup_packet({{"user", "vorlane"}, {"database", "vorlane"}})));
    const auto messages = client.read_until_ready();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().type, 'R');
    EXPECT_EQ(int32_at(messages.front().body, 0), 0) << "AuthenticationOk";
    std::map<std::string, std::string> parameters;
    for (const Message& message : messages) {
        if (message.type == 'S') {
            const auto name_end = message.body.find('\0');
            // The body is name, zero, value, zero. For "client_encoding" and "UTF8" it has 21
            // bytes with the first zero at 15, so the value is 21 - 15 - 2 = 4 bytes long.
            parameters[message.body.substr(0, name_end)] =
                message.body.substr(name_end + 1, message.body.size() - name_end - 2);
        }
    }
    EXPECT_EQ(parameters["client_encoding"], "UTF8");
    EXPECT_EQ(parameters["standard_conforming_strings"], "on");
    EXPECT_FALSE(parameters["server_version"].empty());
    // Just the last two messages are pinned down; the number of parameters before them may vary.
    EXPECT_EQ(message_types(messages).substr(messages.size() - 2), "KZ");
    // The body of 'Z' is the transaction state, and 'I' means idle.
    EXPECT_EQ(messages.back().body, "I");
}

TEST_F(EngineDoubleWireProtocol, WrongUserOrDatabaseIsRefusedAndClosed) {
    // A missing user is refused with the same code as a wrong one, 28000, while an unknown
    // database gets 3D000.
    const struct {
        std::map<std::string, std::string> parameters;
        const char* code;
    } cases[] = {
        {{{"user", "postgres"}, {"database", "vorlane"}}, "28000"},
        {{{"user", "vorlane"}, {"database", "postgres"}}, "3D000"},
        {{{"database", "vorlane"}}, "28000"},
    };
    for (const auto& c : cases) {
        WireClient client(server_.port());
        ASSERT_TRUE(client.send(startup_packet(c.parameters)));
        // Reads a single message, since a refusal is followed by the end of the connection and not
        // by a 'Z'.
        const auto error = client.read_message();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->type, 'E');
        EXPECT_EQ(report_fields(*error)['S'], "FATAL");
        EXPECT_EQ(report_fields(*error)['C'], c.code);
        EXPECT_TRUE(client.closed_by_server());
    }
}

TEST_F(EngineDoubleWireProtocol, MessagesArrivingByteByByteAreReassembled) {
    WireClient client(server_.port());
    // With a pause after each byte, the server may see a length or a body only in part and has to
    // wait for the rest. The packet names no database, which is accepted, unlike a missing user.
    ASSERT_TRUE(
        client.send_slowly(startup_packet({{"user", "vorlane"}}), std::chrono::microseconds(200)));
    ASSERT_EQ(client.read_until_ready().back().type, 'Z');
    ASSERT_TRUE(client.send_slowly(query_message("SHOW VERSION"), std::chrono::microseconds(200)));
    const auto messages = client.read_until_ready();
    ASSERT_EQ(message_types(messages), "TDCZ");
    EXPECT_EQ(row_description_names(messages[0]), std::vector<std::string>{"version"});
    EXPECT_EQ(data_row_cells(messages[1])[0], "0.9.1");
}

TEST_F(EngineDoubleWireProtocol, PipelinedQueriesAreAnsweredInOrder) {
    WireClient client(server_.port());
    ASSERT_TRUE(client.log_in());
    // Three queries and a Terminate in one write: each gets its own answer, in order.
    ASSERT_TRUE(client.send(query_message("SELECT 'one'") + query_message("SELECT nope") +
                            query_message("SELECT 'three'") + terminate_message()));
    // Each call stops at its own 'Z' and leaves the later answers unread on the socket, so three
    // calls separate the three replies.
    const auto first = client.read_until_ready();
    const auto second = client.read_until_ready();
    const auto third = client.read_until_ready();
    ASSERT_EQ(message_types(first), "TDCZ");
    EXPECT_EQ(data_row_cells(first[1])[0], "one");
    // The failure stays within its own Query message, so the third query still runs. This differs
    // from several statements sent in one message.
    ASSERT_EQ(message_types(second), "EZ");
    EXPECT_EQ(report_fields(second[0])['C'], "42703");
    ASSERT_EQ(message_types(third), "TDCZ");
    EXPECT_EQ(data_row_cells(third[1])[0], "three");
    // The Terminate at the end of the write takes effect only after the queries before it are
    // answered.
    EXPECT_TRUE(client.closed_by_server());
}

TEST_F(EngineDoubleWireProtocol, StatementsOfOneQueryGetTheirOwnResultsAndAnErrorStopsTheRest) {
    WireClient client(server_.port());
    ASSERT_TRUE(client.log_in());
    // Each statement adds its own T, D and C, but one Query message gets a single Z. In the first
    // case the semicolons in quotes and in the comment do not split, which leaves three results.
    // An error keeps the results before it and drops the rest, and text without any statement
    // gives one 'I'. The order matters: the last case creates and fills the table used after the
    // loop.
    const struct {
        const char* sql;
        const char* types;
    } cases[] = {
        {"SELECT 1; SELECT 'a;b' AS \"x;y\"; -- tail;\n SELECT 3", "TDCTDCTDCZ"},
        {"SELECT 1; SELECT * FROM no_such_table; SELECT 3", "TDCEZ"},
        {"SHOW PROVIDERS; REGISTRY LIST nope; SHOW VERSION", "TDDDCEZ"},
        {"", "IZ"},
        {"  ;  -- only a comment\n ; /* and another */", "IZ"},
        {"CREATE TABLE t (a); INSERT INTO t VALUES (1), (2)", "CCZ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_types(client.query(c.sql)), c.types) << c.sql;
    }
    // Both tags count the two rows inserted by the last case above, so they also show that the
    // data outlives its Query message.
    const auto tags = client.query("UPDATE t SET a = 5; DELETE FROM t");
    ASSERT_EQ(message_types(tags), "CCZ");
    EXPECT_EQ(tags[0].body, std::string("UPDATE 2") + '\0');
    EXPECT_EQ(tags[1].body, std::string("DELETE 2") + '\0');
}

TEST_F(EngineDoubleWireProtocol, TransactionStateIsReported) {
    WireClient client(server_.port());
    ASSERT_TRUE(client.log_in());
    // 'T' means that a transaction is open, and COMMIT brings the state back to 'I'.
    EXPECT_EQ(client.query("BEGIN").back().body, "T");
    EXPECT_EQ(client.query("COMMIT").back().body, "I");
}

TEST_F(EngineDoubleWireProtocol, ATransactionLeftOpenByAClientThatLeavesIsRolledBack) {
    // Every connection shares one demo database, so a transaction abandoned by its client would
    // otherwise swallow everything later connections run.
    {
        WireClient client(server_.port());
        ASSERT_TRUE(client.log_in());
        // Created before BEGIN, so the rollback removes the row but leaves the table for the later
        // connection to count.
        EXPECT_EQ(message_types(client.query("CREATE TABLE kept (a)")), "CZ");
        EXPECT_EQ(client.query("BEGIN; INSERT INTO kept VALUES (1)").back().body, "T");
        // Hangs up with neither COMMIT nor ROLLBACK, and without a Terminate message.
        client.close();
    }
    WireClient later(server_.port());
    ASSERT_TRUE(later.log_in());
    // The first connection's end may still be on its way to the server.
    std::vector<Message> count;
    const auto deadline = std::chrono::steady_clock::now() + kLimits.exit;
    // While the abandoned transaction is still open, the shared database makes this connection
    // report 'T' as well. The query is repeated until the state is 'I' or the time runs out, and
    // the checks below judge the last answer.
    do {
        count = later.query("SELECT count(*) FROM kept");
    } while (count.back().body != "I" && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(message_types(count), "TDCZ");
    EXPECT_EQ(count.back().body, "I");
    EXPECT_EQ(data_row_cells(count[1])[0], "0");
}

TEST_F(EngineDoubleWireProtocol, NullsAndNumbersComeAsTextCells) {
    WireClient client(server_.port());
    ASSERT_TRUE(client.log_in());
    const auto messages = client.query("SELECT NULL AS n, 42 AS i, 1.5 AS r, 'é' AS t");
    ASSERT_EQ(message_types(messages), "TDCZ");
    EXPECT_EQ(row_description_names(messages[0]), (std::vector<std::string>{"n", "i", "r", "t"}));
    // Numbers arrive as the text they were written in, and NULL as an absent value, not as the
    // word or an empty string.
    EXPECT_EQ(data_row_cells(messages[1]),
              (std::vector<std::optional<std::string>>{std::nullopt, "42", "1.5", "é"}));
}

TEST_F(EngineDoubleWireProtocol, ExtendedProtocolIsRefusedUntilSync) {
    WireClient client(server_.port());
    ASSERT_TRUE(client.log_in());
    // The size of 12 is needed because the body begins with a zero byte, the empty statement name,
    // and a string made from the bare literal would end there.
    ASSERT_TRUE(client.send(raw_message('P', std::string("\0SELECT 1\0\0\0", 12)) +
                            raw_message('B', std::string(8, '\0')) + raw_message('S', "")));
    const auto messages = client.read_until_ready();
    // Parse and Bind together get one error, not one each: after the first, messages are skipped
    // until Sync, which brings the 'Z'.
    ASSERT_EQ(message_types(messages), "EZ");
    EXPECT_EQ(report_fields(messages[0])['C'], "0A000");
    EXPECT_EQ(message_types(client.query("SELECT 1")), "TDCZ") << "the connection stays usable";
}

TEST_F(EngineDoubleWireProtocol, ImpossibleMessageLengthsEndTheConnection) {
    // The size of 5 keeps the zero bytes inside the strings. The lengths are 2, less than the 4
    // bytes of the field itself, and 2147483647.
    const std::string bad_lengths[] = {
        std::string("Q\0\0\0\x02", 5),        // shorter than its own length field
        std::string("Q\x7f\xff\xff\xff", 5),  // far beyond the accepted size
    };
    for (const std::string& header : bad_lengths) {
        WireClient client(server_.port());
        ASSERT_TRUE(client.log_in());
        // No body follows the header, so the server has to refuse on the length alone; waiting for
        // the rest would run into the read limit here.
        ASSERT_TRUE(client.send(header));
        const auto error = client.read_message();
        ASSERT_TRUE(error);
        EXPECT_EQ(report_fields(*error)['S'], "FATAL");
        EXPECT_TRUE(client.closed_by_server());
    }
    WireClient after(server_.port());
    ASSERT_TRUE(after.log_in()) << "the server itself goes on";
}

}  // namespace
}  // namespace vorlane::double_engine::testing
