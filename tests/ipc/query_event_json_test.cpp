// The query events' channel JSON, written by hand into a reused buffer: the same text a JSON
// library writes for valid input, and replacement characters for bytes that are not UTF-8.
#include "ipc/wire/json_text_writer.hpp"
#include "ipc/wire/query_events_json.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace vorlane::ipc {
namespace {

std::string written(std::string_view text) {
    std::string out;
    JsonTextWriter(out).string(text);
    return out;
}

TEST(JsonTextWriter, EscapesLikeTheLibraryAndReplacesBrokenUtf8) {
    std::string every_control;
    for (char c = 1; c < 0x20; ++c)
        every_control.push_back(c);
    const std::string valid[] = {"",
                                 "plain",
                                 "quote \" and \\ back",
                                 every_control,
                                 std::string("nul\0in", 6),
                                 "ção ☃ 𝄞 \x7f",
                                 "\xef\xbf\xbf\xf4\x8f\xbf\xbf"};
    for (const auto& text : valid)
        EXPECT_EQ(written(text), nlohmann::json(text).dump()) << text;
    // Plain text is passed over eight bytes at a time: a byte that needs a look of its own is
    // found at every place in a word and across words, and its neighbours stay plain.
    const std::string needs_a_look[] = {"\x01", "\x1f", "\"", "\\", "\xc3\xa9", "\xe2\x98\x83"};
    const std::string stand_for_themselves[] = {" ", "!", "#", "[", "\x7f", "~"};
    for (const auto* kinds : {&needs_a_look, &stand_for_themselves}) {
        for (const auto& special : *kinds) {
            for (std::size_t at = 0; at <= 17; ++at) {
                const std::string text = std::string(at, 'a') + special + std::string(17 - at, 'b');
                EXPECT_EQ(written(text), nlohmann::json(text).dump()) << text;
            }
        }
    }

    const std::pair<std::string, std::string> broken[] = {
        {"a\xffz", "\"a\xEF\xBF\xBDz\""},
        {"\xc3", "\"\xEF\xBF\xBD\""},                                  // cut short at the end
        {"\xc3(", "\"\xEF\xBF\xBD(\""},                                // lead without continuation
        {"\xe0\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong
        {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
        {"\xf4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& [text, expected] : broken)
        EXPECT_EQ(written(text), expected);
    for (std::size_t at = 0; at <= 17; ++at)
        EXPECT_EQ(written(std::string(at, 'a') + "\xff" + std::string(17 - at, 'b')),
                  "\"" + std::string(at, 'a') + "\xEF\xBF\xBD" + std::string(17 - at, 'b') + "\"");
}

TEST(QueryEventJson, WritesEveryEventInOrderIntoOneReusedBuffer) {
    query::RowBatch batch;
    batch.add_row({std::string("1"), std::nullopt});
    batch.add_row({std::string("a\"b\n")});
    const std::pair<QueryEvent, std::string> cases[] = {
        {StatementStarted{0, 2, "SELECT \"x\""},
         R"({"event":"statementStarted","data":{"index":0,"total":2,"sql":"SELECT \"x\""}})"},
        {ColumnsEvent{1, {"a", "b"}},
         R"({"event":"columns","data":{"index":1,"columns":["a","b"]}})"},
        {RowsEvent{1, batch},
         R"({"event":"rows","data":{"index":1,"rows":[["1",null],["a\"b\n"]]}})"},
        {RowsEvent{1, {}}, R"({"event":"rows","data":{"index":1,"rows":[]}})"},
        {NoticeEvent{1, {"NOTICE", "00000", "m", std::nullopt}},
         R"({"event":"notice","data":{"index":1,"notice":{"severity":"NOTICE","code":"00000","message":"m","detail":null}}})"},
        {EngineLogEvent{1, {"x", "y"}},
         R"({"event":"engineLog","data":{"index":1,"lines":["x","y"]}})"},
        {StatementFinished{1, 18446744073709551615ULL, 7},
         R"({"event":"statementFinished","data":{"index":1,"rowCount":18446744073709551615,"elapsedMs":7}})"},
        {StatementFailed{1, {"ERROR", "42601", "bad", false}, 3},
         R"({"event":"statementFailed","data":{"index":1,"error":{"severity":"ERROR","code":"42601","message":"bad","connectionLost":false},"elapsedMs":3}})"},
    };
    std::string buffer;
    for (const auto& [event, expected] : cases) {
        write_query_event(event, buffer);
        EXPECT_EQ(buffer, expected);
        EXPECT_EQ(query_event_json(event), expected);
    }
}

}  // namespace
}  // namespace vorlane::ipc
