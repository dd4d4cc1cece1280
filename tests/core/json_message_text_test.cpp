// Reading outside messages that may not read whole: their text made readable, and a top-level
// member found without parsing.
#include "core/json_message_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorlane::core {
namespace {

TEST(JsonMessageText, OnlyLoneSurrogateEscapesInsideStringsAreReplaced) {
    struct Case {
        std::string text;
        std::string readable;
    };
    // In the third case the first high surrogate is followed by another high one, so it stands
    // alone and is replaced, while the second pairs with the low one and stays. Replacement also
    // works in a string that is cut off before its closing quote.
    const Case cases[] = {
        {R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},  // a pair stays
        {R"(["\uD83D\uDE00"])", R"(["\uD83D\uDE00"])"},
        {R"(["\ud83d\ud83d\ude00"])", R"(["\ufffd\ud83d\ude00"])"},
        {R"(["\\ud800"])", R"(["\\ud800"])"},  // an escaped reverse solidus, then text
        {R"(["\"\ud800"])", R"(["\"\ufffd"])"},
        {R"(["\ud800)", R"(["\ufffd)"},
        {R"(["\u00e9\u0041"])", R"(["\u00e9\u0041"])"},
        {R"(["\ud8"])", R"(["\ud8"])"},  // not an escape the reader accepts: left to refuse
    };
    for (const auto& c : cases)
        EXPECT_EQ(readable_json_text(c.text), c.readable) << c.text;
}

TEST(JsonMessageText, InvalidUtf8BecomesReplacementCharacters) {
    // The byte FF cannot occur in UTF-8; it turns into the three bytes of U+FFFD, and the text
    // around it is kept.
    EXPECT_EQ(readable_json_text("[\"a\xff\"]"), "[\"a\xEF\xBF\xBD\"]");
    EXPECT_EQ(readable_json_text("{\"id\":1}"), "{\"id\":1}");
}

TEST(JsonMessageText, TheTopLevelIdIsFoundAtAnyDepthAndOnlyAtTheTop) {
    // With 200000 nested lists, a search that called itself for each level could exhaust the
    // stack.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    struct Case {
        std::string text;
        std::optional<std::string> id;
    };
    // The id comes back as raw JSON text, so a string keeps its quotes. The last of several ids
    // wins, even when the message breaks off later, and a key is compared after its escapes are
    // resolved. An object or null does not count as an id.
    const Case cases[] = {
        {R"({"id":7,"result":)" + deep + "}", "7"},
        {R"({"result":)" + deep + R"(,"id":"a"})", R"("a")"},
        {R"({"params":{"id":3},"id":4})", "4"},
        {R"({"params":{"id":3}})", std::nullopt},
        {R"({"id":1,"id":2,"x":)", "2"},
        {R"({"id":{"deep":1}})", std::nullopt},
        {R"({"id":null})", std::nullopt},
        {R"({"i\u0064":5})", "5"},
        {R"(["id",1])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_message_id(c.text), c.id) << c.text.substr(0, 40);
    // The same search works for other members, here one placed in front of a very deep value.
    EXPECT_EQ(
        find_top_level_member(R"({"id":1,"method":"tools/call","params":)" + deep + "}", "method"),
        R"("tools/call")");
}

}  // namespace
}  // namespace vorlane::core
