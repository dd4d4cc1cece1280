/*
 * Pins down how an error looks from outside: as a JSON object with a kind and a message, as plain
 * text and as a debug string. Errors are made through the named constructors of the error type and
 * passed to the free functions that render them. Two kinds bring their own fixed sentence, while
 * the others carry the text they are given.
 */
#include "core/ipc_error.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using vorlane::core::IpcError;
using namespace vorlane::core;

TEST(IpcError, WireFormHasKindThenMessageForEveryVariant) {
    struct Case {
        IpcError error;
        std::string expected;
    };
    // Covers the ten constructors used here. An empty message is kept as an empty string and does
    // not make the key disappear.
    const Case cases[] = {
        {IpcError::engine_not_found("no engine"),
         R"({"kind":"engineNotFound","message":"no engine"})"},
        {IpcError::engine_start("x"), R"({"kind":"engineStart","message":"x"})"},
        {IpcError::engine_not_running(),
         R"({"kind":"engineNotRunning","message":"The engine is not running."})"},
        {IpcError::query(""), R"({"kind":"query","message":""})"},
        {IpcError::busy(), R"({"kind":"busy","message":"A statement is already running."})"},
        {IpcError::invalid_identifier("bad"), R"({"kind":"invalidIdentifier","message":"bad"})"},
        {IpcError::settings("s"), R"({"kind":"settings","message":"s"})"},
        {IpcError::agent("a"), R"({"kind":"agent","message":"a"})"},
        {IpcError::secrets("k"), R"({"kind":"secrets","message":"k"})"},
        {IpcError::internal("i"), R"({"kind":"internal","message":"i"})"},
    };
    for (const auto& c : cases) {
        // Comparing the dumped text checks the order of the keys as well as their values.
        EXPECT_EQ(error_to_wire(c.error).dump(), c.expected);
    }
}

TEST(IpcError, FixedSentencesHaveTheirExactLength) {
    // The lengths count the closing full stop, so even a small edit to a fixed sentence is
    // noticed.
    EXPECT_EQ(error_text(IpcError::engine_not_running()).size(), 26u);
    EXPECT_EQ(error_text(IpcError::busy()).size(), 31u);
}

TEST(IpcError, CarriedTextComesBackUnchangedAndEscapedOnTheWire) {
    // Mixes what JSON must escape (quote, backslash, line break, control character) with a letter
    // outside ASCII, which goes out unescaped.
    const std::string text = "Could not read \"a\\b\"\nZürich \x01";
    const auto error = IpcError::query(text);
    EXPECT_EQ(error_text(error), text);
    EXPECT_EQ(
        error_to_wire(error).dump(),
        "{\"kind\":\"query\",\"message\":\"Could not read \\\"a\\\\b\\\"\\nZürich \\u0001\"}");
}

TEST(IpcError, DebugFormNamesTheVariantAndQuotesTheText) {
    EXPECT_EQ(debug_text(IpcError::busy()), "Busy");
    EXPECT_EQ(debug_text(IpcError::engine_not_running()), "EngineNotRunning");
    // The debug form escapes quotes and line breaks, so the result stays on one line.
    EXPECT_EQ(debug_text(IpcError::query("say \"hi\"\n")), "Query(\"say \\\"hi\\\"\\n\")");
}
