// The page's JSON of the subsystems' values.
#include <gtest/gtest.h>

#include "core/json_write.hpp"
#include "ipc/wire/activity_json.hpp"
#include "ipc/wire/agent_json.hpp"
#include "ipc/wire/engine_json.hpp"

namespace vorlane::ipc::wire {
namespace {

using core::to_compact_json;

// A turn's texts are written as the library writes them: escapes where JSON has them, broken
// UTF-8 as replacement characters, everything else copied as it came.
TEST(AgentEventText, TextsAreEscapedAsTheLibraryWritesThem) {
    // The broken text has three kinds of fault: \xc3 lacks its second byte, \xed\xa0\x80 encodes a
    // surrogate and \xff occurs nowhere in UTF-8. The nul is appended as a std::string because a
    // literal converted to one ends at its first nul. The last text puts a quote between 37 and 9
    // plain bytes, so a copied run has to stop at the escape and start again.
    const std::string texts[] = {
        "word ",
        "",
        "quote \" back \\ slash / tab \t line \n\r nul " + std::string(1, '\0') + " \x1f \x7f",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
        "broken \xc3 \xed\xa0\x80 \xff end",
        std::string(37, 'a') + "\"" + std::string(9, 'b'),
    };
    for (const auto& text : texts) {
        // Ordered, since a plain nlohmann::json sorts its keys: data would come before event, and
        // whole texts are compared.
        const nlohmann::ordered_json expected = {{"event", "assistantDelta"},
                                                 {"data", {{"id", "m1"}, {"text", text}}}};
        EXPECT_EQ(agent_event_text(agent::AssistantDelta{"m1", text}), to_compact_json(expected))
            << text;
        const nlohmann::ordered_json notice = {{"event", "notice"}, {"data", {{"message", text}}}};
        EXPECT_EQ(agent_event_text(agent::AgentNotice{text}), to_compact_json(notice)) << text;
    }
}

// The arguments sit in a nlohmann::json, which sorts its keys, so sql, b, a go in and a, b, sql
// come out. An absent sql is written as null, whereas an absent agent leaves its key out.
TEST(AgentEventText, ACallsArgumentsKeepTheReadersOrderAndOnlyASubagentIsNamed) {
    const nlohmann::json arguments = {{"sql", "SELECT 1"}, {"b", {true, nullptr, 1.5}}, {"a", -1}};
    EXPECT_EQ(agent_event_text(agent::ToolCallStarted{"c1", "run_query", arguments, std::nullopt,
                                                      std::nullopt, 2}),
              R"({"event":"toolCallStarted","data":{"id":"c1","tool":"run_query",)"
              R"("arguments":{"a":-1,"b":[true,null,1.5],"sql":"SELECT 1"},"sql":null,"step":2}})");
    EXPECT_EQ(agent_event_text(agent::ToolCallStarted{"c2", "t", nullptr, std::string("x"),
                                                      std::string("helper"), 0}),
              R"({"event":"toolCallStarted","data":{"id":"c2","tool":"t","arguments":null,)"
              R"("sql":"x","agent":"helper","step":0}})");
    // A table that was not filled is still written in full, with empty lists, a zero count and
    // false, and empty notes become [] and not null.
    agent::ResultTable empty;
    EXPECT_EQ(agent_event_text(agent::ToolCallFinished{"c1", true, "no", empty, {}, 5}),
              R"({"event":"toolCallFinished","data":{"id":"c1","isError":true,"text":"no",)"
              R"("table":{"columns":[],"rows":[],"totalRows":0,"truncated":false},)"
              R"("engineNotes":[],"elapsedMs":5}})");
}

// Absent rows and errors are written as null. The records are filled by position with differing
// values, so two members of one type that changed places would show in the text.
TEST(ActivityJson, BothListsInOrderWithRecordsInTheirKeyOrder) {
    core::ActivityList list;
    list.operator_entries.push_back(
        core::HistoryEntry{1, "s", "ok", std::nullopt, 2, std::nullopt});
    list.agent_entries.push_back(core::AuditEntry{"t1", "run_select_query", "safe", "allow",
                                                  "select", "select 1", 12, std::nullopt});
    EXPECT_EQ(
        to_compact_json(activity_list_json(list)),
        R"({"operator":[{"timestampMs":1,"sql":"s","outcome":"ok","rows":null,)"
        R"("elapsedMs":2,"error":null}],"agent":[{"timestamp":"t1","tool":"run_select_query",)"
        R"("mode":"safe","decision":"allow","queryClass":"select","sql":"select 1",)"
        R"("durationMs":12,"error":null}]})");
}

TEST(EngineStatusJson, InitialAndFilled) {
    EXPECT_EQ(core::to_compact_json(engine_status_json({})),
              R"({"state":"stopped","location":null,"locationSource":null,"version":null,)"
              R"("endpoint":null,"dataFolder":null,"dataFolderSource":null,"dataFolderNote":null,)"
              R"("error":null,"logTail":[]})");
    // Just these four members are set, so the other keys must still come out as null. In the
    // expected raw string \n is a backslash and an n: the line feed is escaped.
    engine::EngineStatus failed;
    failed.state = engine::EngineState::Failed;
    failed.location = "/x/vorlane";
    failed.error = "boom\n";
    failed.log_tail = {"a", "b"};
    EXPECT_EQ(core::to_compact_json(engine_status_json(failed)),
              R"({"state":"failed","location":"/x/vorlane","locationSource":null,"version":null,)"
              R"("endpoint":null,"dataFolder":null,"dataFolderSource":null,"dataFolderNote":null,)"
              R"("error":"boom\n","logTail":["a","b"]})");
}

}  // namespace
}  // namespace vorlane::ipc::wire
