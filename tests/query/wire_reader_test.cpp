// The protocol readers without a socket: fed bytes (whole, or one at a time), they say what
// happened, and they refuse what cannot be part of the exchange.
#include "query/query_texts.hpp"
#include "query/wire/response_reader.hpp"
#include "query/wire/startup_exchange.hpp"
#include "support/backend_bytes.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace vorlane::query::wire {
namespace {

using B = testing::BackendBytes;
using Step = ResponseReader::Step;

// Room is asked for first, then filled, and only then committed, because the commit is what makes
// the copied bytes readable. All three steps use the same length.
void feed(ReceiveBuffer& buffer, std::string_view bytes) {
    const auto space = buffer.writable(bytes.size());
    std::memcpy(space.data(), bytes.data(), bytes.size());
    buffer.commit(bytes.size());
}

// Joins the cells with "|" and writes a null cell as NULL, which keeps it apart from an empty one:
// the cells "1" and null give "1|NULL", while an empty cell followed by "x" gives "|x". A cell
// holding the text NULL would look the same as a null one.
std::string cell_text(const DataRowCells& row) {
    std::string text;
    bool first = true;
    row.each([&](std::optional<std::string_view> cell) {
        text += (first ? "" : "|") + (cell ? std::string(*cell) : std::string("NULL"));
        first = false;
    });
    return text;
}

// Everything the reader reports for `bytes`, fed in pieces of `piece` bytes.
std::vector<std::string> read_response(const std::string& bytes, std::size_t piece) {
    ReceiveBuffer buffer;
    ResponseReader reader;
    std::vector<std::string> seen;
    std::size_t fed = 0;
    // The reader is asked before anything is fed, so it has to cope with an empty buffer. It is
    // asked again after each answer, so one large piece can yield many entries before more bytes
    // are fed.
    for (;;) {
        const Step step = reader.next(buffer);
        switch (step) {
            // Running out of bytes ends the loop without an entry of its own: input that merely
            // stops inside a message returns what was seen up to there, which may be nothing.
            case Step::need_more:
                if (fed == bytes.size())
                    return seen;
                feed(buffer, std::string_view(bytes).substr(fed, piece));
                // Capped at the size so that the check for the end can match: 10 bytes in pieces
                // of 7 give 7 and then 10, not 14. The piece must not be 0 for input that has
                // bytes, or the loop would make no progress.
                fed = std::min(bytes.size(), fed + piece);
                break;
            case Step::columns: {
                std::string names;
                for (const auto& name : reader.columns())
                    names += (names.empty() ? "" : ",") + name;
                seen.push_back("columns " + names);
                break;
            }
            case Step::row:
                seen.push_back("row " + cell_text(reader.row()));
                break;
            case Step::notice:
                seen.push_back("notice " + reader.report().message);
                break;
            // An error does not end the loop, since the server still sends its ready message
            // afterwards.
            case Step::server_error:
                seen.push_back("error " + reader.report().severity + " " + reader.report().code +
                               " " + reader.report().message);
                break;
            case Step::copy:
                seen.push_back("copy");
                return seen;
            case Step::ready:
                seen.push_back("ready");
                return seen;
            case Step::malformed:
                seen.push_back("malformed");
                return seen;
        }
    }
}

TEST(ResponseReader, ReportsEachPartWhetherFedWholeOrByteByByte) {
    const std::string response =
        B::report('N', {{'S', "NOTICE"}, {'C', "00000"}, {'M', "hello"}, {'D', "d"}}) +
        B::row_description({"a", "b"}) + B::data_row({"1", std::nullopt}) +
        B::data_row({"", std::string(70000, 'x')}) + B::complete("SELECT 2") +
        B::parameter("TimeZone", "UTC") + B::message('I', "") + B::row_description({"c"}) +
        B::error("22012", "division by zero") + B::ready();
    // The completion, the parameter and the 'I' message leave no entry, so the reader has to pass
    // over them by itself. The error arrives while the second description has no completion yet,
    // and ready must still follow it.
    const std::vector<std::string> expected = {"notice hello", "columns a,b",
                                               "row 1|NULL",   "row |" + std::string(70000, 'x'),
                                               "columns c",    "error ERROR 22012 division by zero",
                                               "ready"};
    // Single bytes split every header and number. Pieces of 7 do not line up with the five header
    // bytes, and pieces of 4096 spread the cell of 70000 bytes over at least 18 of them.
    for (std::size_t piece : {response.size(), std::size_t{1}, std::size_t{7}, std::size_t{4096}})
        EXPECT_EQ(read_response(response, piece), expected) << "pieces of " << piece;
}

TEST(ResponseReader, RefusesWhatCannotBePartOfAResponse) {
    const std::string described = B::row_description({"a"});
    // The length field counts its own four bytes, so 3 is a value that no message can have.
    std::string short_length = "D";
    B::append_int32(short_length, 3);
    // This one has to be refused from its five header bytes alone. A reader that waited for the
    // body would ask for more, and the case would end with no entry at all.
    std::string huge_length = "D";
    B::append_int32(huge_length, 0x7fffffff);
    struct Case {
        const char* name;
        std::string bytes;
        std::string last;
    };
    // Strings with zero bytes inside are given their length, or they would end at the first zero.
    // In "a cell longer than its row" one cell claims 9 bytes and only "y" follows; the next case
    // claims -2, where -1 would mean null. substr(5) drops the type and length of a valid
    // description, so that message() writes a length that includes the extra "z". COPY is well
    // formed and is therefore reported as such, not as malformed.
    const Case cases[] = {
        {"a length below its own size", short_length, "malformed"},
        {"a length no message has", huge_length, "malformed"},
        {"a data row before any description", B::data_row({"1"}), "malformed"},
        {"a data row after the result completed",
         described + B::complete("SELECT 0") + B::data_row({"1"}), "malformed"},
        {"more cells than the description", described + B::data_row({"1", "2"}), "malformed"},
        {"a cell longer than its row",
         described + B::message('D', std::string("\0\1\0\0\0\x09y", 7)), "malformed"},
        {"a cell length below -1",
         described + B::message('D', std::string("\0\1\xff\xff\xff\xfe", 6)), "malformed"},
        {"bytes after the last cell", described + B::message('D', std::string("\0\0z", 3)),
         "malformed"},
        {"bytes after the last column of a description", B::message('T', described.substr(5) + "z"),
         "malformed"},
        {"a description with fewer columns than it counts",
         B::message('T', std::string("\0\2a\0", 4) + std::string(18, '\0')), "malformed"},
        {"a ready state of two bytes", B::message('Z', "II"), "malformed"},
        {"a ready state of none", B::message('Z', ""), "malformed"},
        {"an error report without its end", B::message('E', "SERROR"), "malformed"},
        {"a message type of another exchange", B::authentication(0), "malformed"},
        {"COPY", B::message('H', std::string(3, '\0')), "copy"},
    };
    for (const auto& c : cases) {
        const auto seen = read_response(c.bytes, c.bytes.size());
        // Cases that start with a description report "columns a" first, so only the last entry is
        // compared. The check for an empty list comes before back(), which needs an element.
        ASSERT_FALSE(seen.empty()) << c.name;
        EXPECT_EQ(seen.back(), c.last) << c.name;
    }
}

TEST(StartupExchange, EndsReadyOnlyAfterAuthenticationAndNamesEachFailure) {
    using Kind = StartupExchange::Step::Kind;
    // Leaves out the authentication message, so that each case decides what comes before it.
    const std::string ready_tail =
        B::parameter("server_version", "15") + B::message('K', std::string(8, '\1')) + B::ready();
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind;
        std::string reason;
    };
    // Codes 3, 5 and 10 share one reason, while 7 has its number put into the text. A refusal
    // passes on the server's own message; without one, the reason falls back to the text for an
    // unreadable start-up. "not yet ready" ends with need_more and no reason, because nothing is
    // wrong so far.
    const Case cases[] = {
        {"trusted", B::authentication(0) + ready_tail, Kind::ready, ""},
        // The server may send a notice at any time, also before it is ready.
        {"a notice on the way",
         B::authentication(0) +
             B::report('N', {{'S', "WARNING"}, {'C', "01000"}, {'M', "low disk"}}) + ready_tail,
         Kind::ready, ""},
        {"a ready state of two bytes", B::authentication(0) + B::message('Z', "II"), Kind::failed,
         texts::kUnreadableStartup},
        {"not yet ready", B::authentication(0), Kind::need_more, ""},
        {"a password in clear", B::authentication(3), Kind::failed, texts::kAsksForPassword},
        {"an MD5 password", B::authentication(5), Kind::failed, texts::kAsksForPassword},
        {"SCRAM", B::authentication(10) + "junk", Kind::failed, texts::kAsksForPassword},
        {"GSSAPI", B::authentication(7), Kind::failed,
         "the engine asks for an authentication method that the workbench does not support (7)"},
        {"refused by the server",
         B::report('E', {{'S', "FATAL"},
                         {'C', "3D000"},
                         {'M',
                          "database \"vorlane\" does not "
                          "exist"}}),
         Kind::failed, "database \"vorlane\" does not exist"},
        {"refused without a message", B::report('E', {{'S', "FATAL"}, {'C', "XX000"}}),
         Kind::failed, texts::kUnreadableStartup},
        {"ready without authentication", B::ready(), Kind::failed, texts::kUnreadableStartup},
        {"a row before ready", B::authentication(0) + B::data_row({"1"}), Kind::failed,
         texts::kUnreadableStartup},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {c.bytes.size(), std::size_t{1}}) {
            ReceiveBuffer buffer;
            StartupExchange exchange;
            // The feeding loop runs only while the kind is need_more, so a fresh step has to start
            // out as that.
            StartupExchange::Step step;
            // Feeding stops at the first final step, so bytes after it may never reach the
            // exchange. The position can pass the end, but it is checked before the next substr().
            for (std::size_t fed = 0; fed < c.bytes.size() && step.kind == Kind::need_more;
                 fed += piece) {
                feed(buffer, std::string_view(c.bytes).substr(fed, piece));
                step = exchange.advance(buffer);
            }
            EXPECT_EQ(step.kind, c.kind) << c.name << ", pieces of " << piece;
            EXPECT_EQ(step.reason, c.reason) << c.name;
        }
    }
}

TEST(ReceiveBuffer, GrowsForALargeMessageAndShrinksBackKeepingWhatIsUnread) {
    ReceiveBuffer buffer;
    feed(buffer, std::string(ReceiveBuffer::kUsualCapacity * 3, 'a'));
    EXPECT_GE(buffer.capacity(), ReceiveBuffer::kUsualCapacity * 3);
    // Leaves two "a" at the far end of the grown storage, beyond the usual capacity. Shrinking
    // therefore has to move the unread text and cannot just cut the storage off: "aa" and the "bc"
    // fed next must come out as "aabc".
    buffer.consume(ReceiveBuffer::kUsualCapacity * 3 - 2);
    feed(buffer, "bc");
    buffer.shrink_to_usual();
    EXPECT_EQ(buffer.capacity(), ReceiveBuffer::kUsualCapacity);
    EXPECT_EQ(buffer.readable(), "aabc");
}

}  // namespace
}  // namespace vorlane::query::wire
