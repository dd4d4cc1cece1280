/*
 * Runs the case tables of a fixture against whichever provider function the caller passes in. Each
 * check turns a case into the function's input, calls it, and compares the outcome in a form that
 * prints well. Expected and actual values go through the helpers of fixture_records, so both sides
 * have the same shape.
 */
#include "fixture_cases.hpp"

#include "core/json_write.hpp"
#include "fixture_records.hpp"

#include <gtest/gtest.h>

namespace vorlane::backends_test {

void check_request_cases(const nlohmann::ordered_json& cases, const BodyBuilder& build) {
    // An empty table would otherwise pass without checking anything.
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c["name"].get<std::string>());
        const std::string system = c["system"];
        const auto messages = read_messages(c["messages"]);
        const auto tools = read_tools(c.value("tools", nlohmann::ordered_json::array()));
        const auto body = build(c["model"].get<std::string>(),
                                agent::backends::BackendRequest{system, messages, tools});
        // Comparing text makes key order count: the built body has sorted keys, so the fixture
        // must write its body in that order too.
        EXPECT_EQ(core::to_compact_json(body), wire_text(c["body"]));
    }
}

void check_reply_cases(const nlohmann::ordered_json& cases, const ReplyReader& read) {
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c["name"].get<std::string>());
        const auto reply = read(sorted(c["reply"]));
        // Success and failure share one JSON form, so a case can expect either without a flag.
        const auto actual = reply ? reply_form(*reply) : error_form(reply.error());
        EXPECT_EQ(actual, complete_expectation(c["expect"])) << actual.dump();
    }
}

void check_error_cases(const nlohmann::ordered_json& cases, const ErrorReader& read) {
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c["body"].dump());
        const auto message = read(sorted(c["body"]));
        if (c["message"].is_null())
            EXPECT_FALSE(message.has_value()) << *message;
        else
            EXPECT_EQ(message, c["message"].get<std::string>());
    }
}

}  // namespace vorlane::backends_test
