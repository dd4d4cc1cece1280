// The query events' channel JSON, written by hand into a reused buffer: the same text a JSON
// library writes for valid input, and replacement characters for bytes that are not UTF-8.
#include "ipc/wire/json_text_writer.hpp"
#include "ipc/wire/query_events_json.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace vorlane::ipc {
namespace {

std::string written(std::string_view text,
                    JsonTextWriter::Beyond beyond = JsonTextWriter::Beyond::utf8) {
    std::string out;
    JsonTextWriter(out, beyond).string(text);
    return out;
}

std::string escaped(std::string_view text) {
    return written(text, JsonTextWriter::Beyond::escaped);
}

// The library's text with every character beyond ASCII escaped (and DEL, which is ASCII and
// written as it is here).
std::string ascii_dump(const std::string& text) {
    std::string dumped = nlohmann::json(text).dump(-1, ' ', true);
    for (std::size_t at; (at = dumped.find("\\u007f")) != std::string::npos;)
        dumped.replace(at, 6, "\x7f");
    return dumped;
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
    for (const auto& text : valid) {
        EXPECT_EQ(written(text), nlohmann::json(text).dump()) << text;
        EXPECT_EQ(escaped(text), ascii_dump(text)) << text;
    }
    // Plain text is passed over eight bytes at a time: a byte that needs a look of its own is
    // found at every place in a word and across words, and its neighbours stay plain.
    const std::string needs_a_look[] = {"\x01", "\x1f", "\"", "\\", "\xc3\xa9", "\xe2\x98\x83"};
    const std::string stand_for_themselves[] = {" ", "!", "#", "[", "\x7f", "~"};
    for (const auto* kinds : {&needs_a_look, &stand_for_themselves}) {
        for (const auto& special : *kinds) {
            for (std::size_t at = 0; at <= 17; ++at) {
                const std::string text = std::string(at, 'a') + special + std::string(17 - at, 'b');
                EXPECT_EQ(written(text), nlohmann::json(text).dump()) << text;
                EXPECT_EQ(escaped(text), ascii_dump(text)) << text;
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
    for (const auto& [text, expected] : broken) {
        EXPECT_EQ(written(text), expected);
        // Escaped, a replacement character is written as its escape like any other.
        std::string replaced = expected;
        for (std::size_t at; (at = replaced.find("\xEF\xBF\xBD")) != std::string::npos;)
            replaced.replace(at, 3, "\\ufffd");
        EXPECT_EQ(escaped(text), replaced);
    }
    for (std::size_t at = 0; at <= 17; ++at)
        EXPECT_EQ(written(std::string(at, 'a') + "\xff" + std::string(17 - at, 'b')),
                  "\"" + std::string(at, 'a') + "\xEF\xBF\xBD" + std::string(17 - at, 'b') + "\"");
}

TEST(JsonTextWriter, EscapesEveryCharacterBeyondAsciiWhenAsked) {
    // Each length of sequence at its bounds, and beyond U+FFFF as a surrogate pair.
    const std::pair<std::string, std::string> cases[] = {
        {"\xc2\x80", "\"\\u0080\""},
        {"\xc3\xbc", "\"\\u00fc\""},
        {"\xdf\xbf", "\"\\u07ff\""},
        {"\xe0\xa0\x80", "\"\\u0800\""},
        {"\xd0\x9f", "\"\\u041f\""},
        {"\xe6\x9d\xb1", "\"\\u6771\""},
        {"\xef\xbf\xbf", "\"\\uffff\""},
        {"\xf0\x90\x80\x80", "\"\\ud800\\udc00\""},
        {"\xf0\x9f\x98\x80", "\"\\ud83d\\ude00\""},
        {"\xf4\x8f\xbf\xbf", "\"\\udbff\\udfff\""},
        {"Gr\xc3\xbc\xc3\x9f \"x\"", "\"Gr\\u00fc\\u00df \\\"x\\\"\""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(escaped(text), expected) << text;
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
    // A run's messages are ASCII throughout, whatever the text they carry.
    query::RowBatch wide;
    wide.add_row({std::string("Gr\xc3\xbc\xc3\x9f \xd0\x9f \xf0\x9f\x98\x80"), std::nullopt});
    const std::pair<QueryEvent, std::string> beyond[] = {
        {StatementStarted{0, 1, "SELECT '\xc3\xbc'"},
         R"({"event":"statementStarted","data":{"index":0,"total":1,"sql":"SELECT '\u00fc'"}})"},
        {ColumnsEvent{0,
                      {"gr\xc3\xbc\xc3\x9f"
                       "e"}},
         R"({"event":"columns","data":{"index":0,"columns":["gr\u00fc\u00dfe"]}})"},
        {RowsEvent{0, wide},
         R"({"event":"rows","data":{"index":0,"rows":[["Gr\u00fc\u00df \u041f \ud83d\ude00",null]]}})"},
    };
    std::string buffer;
    for (const auto& [event, expected] : beyond) {
        write_query_event(event, buffer);
        EXPECT_EQ(buffer, expected);
    }
    for (const auto& [event, expected] : cases) {
        write_query_event(event, buffer);
        EXPECT_EQ(buffer, expected);
        EXPECT_EQ(query_event_json(event), expected);
    }
}

}  // namespace
}  // namespace vorlane::ipc
