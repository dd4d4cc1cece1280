/*
 * Pins down how an HTTP status, content type and body become either a JSON value or an
 * InferenceError. Each case goes through exchange(), which calls read_exchange_reply with a
 * stand-alone message reader, so no server or provider is involved. Together the cases fix the
 * order of work: the body is decoded first, a key is masked next, and the length cut comes last.
 */
#include "agent/backends/exchange_reply.hpp"
#include "agent/backends/body_text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace vorlane::agent::backends;
using Kind = InferenceError::Kind;

namespace {

// A reader like a provider's: the message of {"error": {"message": ...}}.
std::optional<std::string> message_reader(const nlohmann::json& body) {
    if (body.is_object() && body.contains("error") && body["error"].is_object() &&
        body["error"].contains("message") && body["error"]["message"].is_string())
        return body["error"]["message"].get<std::string>();
    return std::nullopt;
}

// The body comes before the content type here but after it in read_exchange_reply; both are string
// views, so a swap would still compile.
vorlane::Result<nlohmann::json, InferenceError> exchange(
    long status, std::string_view body, std::string_view content_type = "application/json",
    std::optional<std::string> key = std::nullopt) {
    return read_exchange_reply(status, content_type, body, message_reader, key);
}

}  // namespace

// The edges matter: 599 is still a server failure while 600 is merely rejected, and 199 and 304
// are errors because they lie outside 200 to 299. 402 counts with 429, and 408 with the 5xx
// statuses.
TEST(ExchangeReply, StatusesOutsideSuccessMapToTheirKinds) {
    const std::pair<long, Kind> cases[] = {
        {401, Kind::KeyRejected}, {403, Kind::KeyRejected}, {402, Kind::RateLimited},
        {429, Kind::RateLimited}, {408, Kind::Unavailable}, {500, Kind::Unavailable},
        {503, Kind::Unavailable}, {599, Kind::Unavailable}, {400, Kind::Rejected},
        {404, Kind::Rejected},    {418, Kind::Rejected},    {304, Kind::Rejected},
        {199, Kind::Rejected},    {600, Kind::Rejected},
    };
    for (const auto& [status, kind] : cases) {
        const auto reply = exchange(status, "{}");
        ASSERT_FALSE(reply) << status;
        EXPECT_EQ(reply.error().kind, kind) << status;
        // The body {} holds no error message, so the body itself is quoted; the doubled braces are
        // fmt's escape for one pair, giving "HTTP 401: {}".
        EXPECT_EQ(reply.error().detail, fmt::format("HTTP {}: {{}}", status));
    }
}

TEST(ExchangeReply, ASuccessIsAnyOneJsonValue) {
    EXPECT_EQ(*exchange(200, "[1, 2]"), nlohmann::json::parse("[1,2]"));
    EXPECT_EQ(*exchange(201, " \"text\" \n"), nlohmann::json("text"));
    // Providers' objects are read leniently: a key given twice keeps its last value.
    EXPECT_EQ(*exchange(299, R"({"a": 1, "a": 2})"), nlohmann::json::parse(R"({"a": 2})"));
}

TEST(ExchangeReply, ASuccessThatIsNotJsonNamesThePlace) {
    // Nothing at all, text after a complete value, a wrong format and a truncated object must each
    // fail with a position.
    for (const std::string_view body : {"", "{} extra", "<html>", "{\"a\":"}) {
        const auto reply = exchange(200, body);
        ASSERT_FALSE(reply) << body;
        EXPECT_EQ(reply.error().kind, Kind::UnreadableReply);
        EXPECT_TRUE(reply.error().detail.starts_with("the reply was not JSON: "))
            << reply.error().detail;
        EXPECT_NE(reply.error().detail.find(" at line 1 column "), std::string::npos)
            << reply.error().detail;
    }
}

TEST(ExchangeReply, ErrorsQuoteTheProvidersMessageWholeOrTheBodyCut) {
    // A message the reader finds is quoted in full, even at 1000 characters; the 300-character
    // limit is for raw bodies.
    const std::string long_message(1000, 'm');
    const auto with_message = exchange(401, R"({"error":{"message":")" + long_message + R"("}})");
    EXPECT_EQ(with_message.error(),
              (InferenceError{Kind::KeyRejected, "HTTP 401: " + long_message}));

    // Outer whitespace goes before the cut, so the 300 characters kept are all from the text, and
    // "..." marks the loss.
    const std::string long_body = "  \n" + std::string(1000, 'b') + "\n";
    const auto not_json = exchange(503, long_body, "text/html");
    EXPECT_EQ(not_json.error(),
              (InferenceError{Kind::Unavailable, "HTTP 503: " + std::string(300, 'b') + "..."}));

    // The body is valid JSON but has no message, so its original text is quoted, inner spaces
    // included, and not a re-serialized form.
    const auto no_message = exchange(400, R"( {"error": {"code": 5}} )");
    EXPECT_EQ(no_message.error(),
              (InferenceError{Kind::Rejected, R"(HTTP 400: {"error": {"code": 5}})"}));

    EXPECT_EQ(exchange(500, "").error().detail, "HTTP 500: ");
    EXPECT_EQ(exchange(502, " \r\n\t").error().detail, "HTTP 502: ");
    // Exactly 300 characters fit, so no "..." is added.
    const std::string exactly_300(300, 'x');
    EXPECT_EQ(exchange(500, exactly_300).error().detail, "HTTP 500: " + exactly_300);
}

TEST(ExchangeReply, BodiesAreDecodedByTheirCharsetOrByteOrderMark) {
    struct Case {
        std::string body;
        std::string content_type;
        std::string message;
    };
    // A byte-order mark wins over the declared charset; without a mark, a missing or unknown
    // charset means UTF-8. Bytes that do not decode become U+FFFD, as does the odd last byte of
    // the five-byte UTF-16 body. Bodies with zero bytes need an explicit length, or the string
    // would end at the first zero. The literal after \xBF is split because "caf" would otherwise
    // be read as more hex digits.
    const Case cases[] = {
        {"caf\xE9", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9"},
        {"caf\xE9", "text/plain;charset=\"iso-8859-1\"", "caf\xC3\xA9"},
        {"caf\xE9", "text/plain", "caf\xEF\xBF\xBD"},
        {"caf\xC3\xA9", "text/plain; charset=no-such-charset", "caf\xC3\xA9"},
        {"caf\xC3\xA9", "text/plain; Charset=UTF-8", "caf\xC3\xA9"},
        {"a\x80z", "text/plain; charset=us-ascii", "a\xEF\xBF\xBDz"},
        {"\xEF\xBB\xBF"
         "caf\xC3\xA9",
         "text/plain; charset=ISO-8859-1", "caf\xC3\xA9"},
        {std::string("\xFF\xFE"
                     "o\0k\0",
                     6),
         "text/plain", "ok"},
        {std::string("\xFE\xFF\0o\0k", 6), "text/plain; charset=utf-8", "ok"},
        {std::string("\xFF\xFE"
                     "o\0k",
                     5),
         "text/plain", "o\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const auto reply = exchange(400, c.body, c.content_type);
        EXPECT_EQ(reply.error().detail, "HTTP 400: " + c.message) << c.content_type;
    }
    // A byte-order mark in front of a successful JSON reply is dropped, not an error.
    EXPECT_EQ(*exchange(200, "\xEF\xBB\xBF{\"a\":1}"), nlohmann::json::parse(R"({"a":1})"));
    // Two mark bytes and two UTF-16 units make six bytes, which decode to [].
    EXPECT_EQ(*exchange(200, std::string("\xFF\xFE[\0]\0", 6)), nlohmann::json::array());
    // An ISO-8859-1 reply is decoded before its JSON is read.
    EXPECT_EQ(*exchange(200, "[\"caf\xE9\"]", "application/json; charset=ISO-8859-1"),
              nlohmann::json::parse("[\"caf\xC3\xA9\"]"));
}

TEST(ExchangeReply, AnEchoedKeyIsReplacedBeforeTheBodyIsCut) {
    const std::string key = "sk-secret-123";
    const auto in_message =
        exchange(401, R"({"error":{"message":"Incorrect key sk-secret-123; not sk-secret-123"}})",
                 "application/json", key);
    EXPECT_EQ(in_message.error().detail, "HTTP 401: Incorrect key [key]; not [key]");

    // The key straddles the 300-character cut: no piece of it may survive.
    const std::string body = std::string(295, 'a') + key + " end";
    // The key starts at character 295, so cutting first would leave "sk-se" in the text. Masked
    // first, 295 characters plus the five of "[key]" fill the 300 exactly, and " end" is what gets
    // cut.
    const auto cut = exchange(500, body, "text/plain", key);
    EXPECT_EQ(cut.error().detail, "HTTP 500: " + std::string(295, 'a') + "[key]...");
    EXPECT_EQ(cut.error().detail.find("sk-"), std::string::npos);

    // A key under eight characters is quoted as it stands: it would garble ordinary words.
    const auto short_key = exchange(401, R"({"error":{"message":"table a b c"}})",
                                    "application/json", std::string("a"));
    EXPECT_EQ(short_key.error().detail, "HTTP 401: table a b c");
}

TEST(ContentTypeCharset, ReadsTheParameterWhereverItStands) {
    EXPECT_EQ(content_type_charset("application/json"), "");
    EXPECT_EQ(content_type_charset("application/json; charset=utf-8"), "utf-8");
    EXPECT_EQ(content_type_charset("text/plain; format=flowed; CHARSET = \"latin1\" ; x=y"),
              "latin1");
    // The parameter name must match as a whole; "charsets" is a different one.
    EXPECT_EQ(content_type_charset("text/plain; charsets=x"), "");
}
