// An engine tool session on pipes to a peer the test drives: what the session says when it opens,
// what one tool call shows the operator and gives the model, and which error-output lines become
// engine notes.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "../support/background.hpp"
#include "../support/scripted_peer.hpp"
#include "agent/runtime/engine_session.hpp"
#include "agent/runtime/engine_tool_call.hpp"
#include "agent/runtime/tool_step.hpp"
#include "platform/child_process.hpp"

namespace vorlane::agent::runtime {
namespace {

using mcp::Json;

// Repeats a unit of text, which may be longer than one byte: "é" 6000 times is 6000 characters but
// 12000 bytes. The limit tests rely on that difference.
std::string repeat(std::string_view unit, std::size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

// A tool result with a single text block, as the peer sends it for tools/call.
Json text_answer(const std::string& text) {
    return {{"content", {{{"type", "text"}, {"text", text}}}}};
}

class ToolStepTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::ignore_sigpipe(); }
    void TearDown() override {
        // As an engine does once its input ends: closing waits for that.
        peer.close_output();
        // There is no session when a test never opened one or the opening failed.
        if (session)
            testing::run(runtime, close_engine_session(std::move(session)));
    }

    // Opens the session, answering the listing with `pages` (each a list of tools, all but the
    // last with a cursor); gives the initialize request the peer received.
    Json open(const std::vector<Json>& pages = {Json::array()}) {
        // The client's ends are moved out of the peer, so a peer serves one session only; a second
        // needs a new ScriptedPeer.
        platform::PipedChild process{std::move(peer.client_reads), std::move(peer.client_writes),
                                     tail, nullptr};
        // Runs in the background because this thread plays the peer: the opening can't finish
        // before the answers written below.
        auto opening = testing::start(
            runtime, open_engine_session(runtime.executor(), std::move(process), approvals));
        auto initialize = *peer.read();
        peer.answer(initialize, {{"protocolVersion", "2025-11-25"}});
        EXPECT_EQ((*peer.read())["method"], "notifications/initialized");
        // With two pages, the first request must come without a cursor and is answered with
        // nextCursor "page1"; the second must carry "page1" and gets no nextCursor, which ends the
        // listing.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            auto listing = *peer.read();
            const Json cursor =
                i == 0 ? Json::object() : Json{{"cursor", "page" + std::to_string(i)}};
            EXPECT_EQ(listing["params"], cursor);
            Json page = {{"tools", pages[i]}};
            if (i + 1 < pages.size())
                page["nextCursor"] = "page" + std::to_string(i + 1);
            peer.answer(listing, page);
        }
        // Waits for the opening, so it has to come after the last page has been answered.
        auto opened = opening.get();
        if (opened)
            session = std::move(*opened);
        else
            ADD_FAILURE() << core::error_text(opened.error());
        return initialize;
    }

    // One call through the tool step, the peer answering it with `answer`; the events it sent.
    std::pair<ToolOutcome, std::vector<AgentEvent>> step(const Json& answer) {
        // Events may be sent from the runtime's threads, so the list is locked here and again when
        // it is copied. Both stand before the sink, whose callback refers to them, and so outlive
        // it.
        std::mutex mutex;
        std::vector<AgentEvent> events;
        turnlog::TurnLog sink("gemini", "m", core::SafetyMode::Safe, nullptr,
                              [&](const AgentEvent& event) {
                                  std::lock_guard lock(mutex);
                                  events.push_back(event);
                              });
        TurnHandle stop;
        const ToolCall call{"call-1", "run", Json{{"sql", "SELECT 1"}}};
        auto running = testing::start(runtime, run_tool_call(1, *session, call, stop, sink));
        // The step waits for this answer; only after it can running.get() return.
        peer.answer(*peer.read(), answer);
        auto outcome = running.get();
        std::lock_guard lock(mutex);
        return {std::move(outcome), events};
    }

    // A bare engine call, started; the peer has read its request.
    std::pair<testing::Background<Result<EngineToolResult, core::IpcError>>, Json> call() {
        // Gives the call back once the peer has read its request, so the call is surely under way.
        // Tests rely on that to place log lines and further calls within it.
        auto running = testing::start(runtime, call_engine_tool(*session, "run", Json::object()));
        auto request = *peer.read();
        return {std::move(running), std::move(request)};
    }

    async::Runtime runtime{4, 1};
    testing::ScriptedPeer peer;
    // Shared with the session, so that a test can push lines as if the engine had written them to
    // its error output.
    std::shared_ptr<core::LogTail> tail = std::make_shared<core::LogTail>();
    std::shared_ptr<ApprovalState> approvals = std::make_shared<ApprovalState>();
    std::unique_ptr<EngineToolSession> session;
};

TEST_F(ToolStepTest, OpeningSendsTheWorkbenchIdentityAloneAndKeepsEveryListedTool) {
    // Two pages of two tools. The name "a" comes up on both, and both entries have to be kept, in
    // the order listed.
    const auto initialize = open({
        Json::parse(R"([{"name":"a","description":"d","inputSchema":{"type":"object"},
                         "annotations":{"destructiveHint":false}},
                        {"name":"b","annotations":{"title":"B"}}])"),
        Json::parse(R"([{"name":"c","annotations":{"destructiveHint":true}},
                        {"name":"a","title":"again"}])"),
    });
    auto expected = Json::parse(R"({"jsonrpc":"2.0","method":"initialize","params":{
        "protocolVersion":"2025-11-25",
        "clientInfo":{"name":"vorlane-workbench","version":"0.1.0"},
        "capabilities":{"elicitation":{"form":{}}}}})");
    // The id is the client's own choice and not under test, so it is taken over from the request;
    // everything else must match exactly, with no further member.
    expected["id"] = initialize["id"];
    EXPECT_EQ(initialize, expected);

    ASSERT_TRUE(session);
    // What a listing leaves out becomes an empty description, an empty object as schema and no
    // value for destructive. The last is kept apart from false, since unmarked is not the same as
    // marked harmless.
    const std::vector<ToolSpec> tools = {
        {"a", "d", Json{{"type", "object"}}, false},
        {"b", "", Json::object(), std::nullopt},
        {"c", "", Json::object(), true},
        {"a", "", Json::object(), std::nullopt},
    };
    ASSERT_EQ(session->tools.size(), tools.size());
    for (std::size_t i = 0; i < tools.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(session->tools[i].name, tools[i].name);
        EXPECT_EQ(session->tools[i].description, tools[i].description);
        EXPECT_EQ(session->tools[i].input_schema, tools[i].input_schema);
        EXPECT_EQ(session->tools[i].destructive, tools[i].destructive);
    }
}

// One answer of the peer with both of its readings: what the operator is shown and what the model
// is given.
struct ResultCase {
    std::string name;
    Json answer;
    std::string shown;  // the operator's text
    // Whether the structured content also comes to the operator as a table.
    bool table;
    std::string to_model;
    bool is_error = false;
};

// The expected notice at the end of a cut text. The number counts characters, not bytes: two "é"
// too many give 2, not 4.
std::string cut_notice(std::size_t left_out) {
    return "\n\n[Output cut: " + std::to_string(left_out) +
           " more characters. Narrow the query or select fewer columns.]";
}

// One time limit covers the whole opening: an engine that answers initialize late and the listing
// later still, each within the limit on its own, gets no session.
TEST_F(ToolStepTest, OneTimeLimitCoversTheHandshakeAndEveryPageOfTheListing) {
    // Opened by hand and not through open(), which takes no limits and answers without delay.
    platform::PipedChild process{std::move(peer.client_reads), std::move(peer.client_writes), tail,
                                 nullptr};
    SessionLimits limits;
    // The two pauses below take 1.2 and 1.3 seconds: each fits into 2 seconds, but together they
    // make 2.5. A limit that started anew for each request would let this opening succeed.
    limits.opening = std::chrono::seconds(2);
    auto opening = testing::start(
        runtime, open_engine_session(runtime.executor(), std::move(process), approvals, limits));
    auto initialize = *peer.read();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    peer.answer(initialize, {{"protocolVersion", "2025-11-25"}});
    EXPECT_EQ((*peer.read())["method"], "notifications/initialized");
    auto listing = *peer.read();
    // When this pause ends the client may have given up and closed its pipe, so the late answer
    // goes out through a write whose result is ignored.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    (void)peer.try_write_raw(
        Json{{"jsonrpc", "2.0"}, {"id", listing["id"]}, {"result", {{"tools", Json::array()}}}}
            .dump() +
        "\n");
    auto opened = opening.get();
    // The error names the listing, the part that was waiting when the time ran out, and the limit
    // for the whole opening.
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), core::IpcError::agent(
                                  "Could not list the engine's tools: no answer within 2 seconds"));
}

// Two kinds of bad answer on one session: the first may cost only its own call, the second ends
// the session.
TEST_F(ToolStepTest, ALinePastTheCapEndsTheTurnBlamingTheEngineAndAnUnreadableAnswerOnlyTheCall) {
    open();
    {
        auto [running, request] = call();
        // Correct JSON of 400000 bytes, far below the size limit, but nested much deeper than the
        // reader allows.
        const auto deep = std::string(200000, '[') + std::string(200000, ']');
        // Carries the id of the request, so the failure can be assigned to this call although the
        // rest of the line can't be read.
        peer.write_raw(R"({"jsonrpc":"2.0","id":)" + request["id"].dump() +
                       R"(,"result":{"content":[],"structuredContent":)" + deep + "}}\n");
        auto failed = running.get();
        ASSERT_TRUE(failed);
        EXPECT_TRUE(failed->is_error);
        // The column counts from the start of the line, so a change to the text written before the
        // nesting, or an id with more digits, moves it.
        EXPECT_EQ(failed->text,
                  "The tool call failed: the engine's answer could not be read: recursion limit "
                  "exceeded at line 1 column 194");
        // The second half depends on this: it makes its call on the same session.
        EXPECT_FALSE(is_closed(*session));
    }
    auto [running, request] = call();
    // The line is much larger than a pipe holds, so the write blocks until the client reads it or
    // closes its end. On this thread it would keep the test from waiting for the call. The client
    // may stop reading at 64 MiB, so a write that fails is accepted.
    std::thread writer([this] { (void)peer.try_write_raw(std::string(70u << 20, 'a') + "\n"); });
    auto stopped = running.get();
    // Joined only after the result is there, when the client has dealt with the line and the write
    // can come to an end.
    writer.join();
    ASSERT_FALSE(stopped);
    // Here the call gives an error instead of a result with is_error set: the failure is the
    // engine's, and the session can't go on.
    EXPECT_EQ(stopped.error(), core::IpcError::agent("The engine sent a message larger than 64 "
                                                     "MiB; the session was closed."));
    EXPECT_TRUE(is_closed(*session));
}

// While the session opens too, a line past the cap is the engine's fault, whichever answer it was.
TEST_F(ToolStepTest, ALinePastTheCapWhileOpeningBlamesTheEngine) {
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "the listing" : "initialize");
        // The round before moved the client's ends out of the old peer, so each round needs a new
        // one.
        peer = testing::ScriptedPeer();
        platform::PipedChild process{std::move(peer.client_reads), std::move(peer.client_writes),
                                     tail, nullptr};
        auto opening = testing::start(
            runtime, open_engine_session(runtime.executor(), std::move(process), approvals));
        auto request = *peer.read();
        // For the listing the handshake is completed first, so that the oversized line meets the
        // next request.
        if (listing) {
            peer.answer(request, {{"protocolVersion", "2025-11-25"}});
            EXPECT_EQ((*peer.read())["method"], "notifications/initialized");
            request = *peer.read();
        }
        peer.write_hostile(std::string(70u << 20, 'a'), request["id"], false);
        // No session comes of it, so TearDown has none to close.
        auto opened = opening.get();
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), core::IpcError::agent("The engine sent a message larger than 64 "
                                                        "MiB; the session was closed."))
            << core::error_text(opened.error());
    }
}

TEST_F(ToolStepTest, TheOperatorSeesAShortFormAndTheModelTheWholeOutputUpToItsCut) {
    open();
    // Written with "b" before "a"; the text for the model must have the keys sorted.
    const Json rows = {{"rows", {{{"b", 1}, {"a", "x"}}}}};
    const auto long_cell = repeat("a", 60000);
    // The operator's text ends after 6000 characters with "...", the model's after 60000 with the
    // notice. Blank text makes the model get the structured content, or "(no output)" without any,
    // while the operator still sees the text as it came. In the case with the long cell the
    // opening takes 15 characters, so 59985 of the 60000 letters fit; the other 15 and the four
    // closing characters make the 19 left out.
    const std::vector<ResultCase> cases = {
        {"display limit exactly", text_answer(repeat("a", 6000)), repeat("a", 6000), false,
         repeat("a", 6000)},
        {"display limit one past", text_answer(repeat("a", 6001)), repeat("a", 6000) + "...", false,
         repeat("a", 6001)},
        {"display limit in two-byte characters", text_answer(repeat("é", 6000)), repeat("é", 6000),
         false, repeat("é", 6000)},
        {"display limit one past in two-byte characters", text_answer(repeat("é", 6001)),
         repeat("é", 6000) + "...", false, repeat("é", 6001)},
        {"model limit exactly", text_answer(repeat("a", 60000)), repeat("a", 6000) + "...", false,
         repeat("a", 60000)},
        {"model limit one past", text_answer(repeat("a", 60001)), repeat("a", 6000) + "...", false,
         repeat("a", 60000) + cut_notice(1)},
        {"model limit in two-byte characters", text_answer(repeat("é", 60000)),
         repeat("é", 6000) + "...", false, repeat("é", 60000)},
        {"model limit one past in two-byte characters", text_answer(repeat("é", 60002)),
         repeat("é", 6000) + "...", false, repeat("é", 60000) + cut_notice(2)},
        {"blank text with rows",
         {{"content", {{{"type", "text"}, {"text", " \n"}}}}, {"structuredContent", rows}},
         " \n",
         true,
         R"({"rows":[{"a":"x","b":1}]})"},
        {"blank text with other structured content",
         {{"content", Json::array()}, {"structuredContent", {{"count", 3}}}},
         "",
         false,
         R"({"count":3})"},
        {"blank text with long structured content, cut",
         {{"content", Json::array()}, {"structuredContent", {{"rows", {{{"v", long_cell}}}}}}},
         "",
         true,
         R"({"rows":[{"v":")" + repeat("a", 60000 - 15) + cut_notice(19)},
        {"Unicode blanks and nothing else", text_answer("\u00a0\u3000\t"), "\u00a0\u3000\t", false,
         "(no output)"},
        {"no content at all", {{"content", Json::array()}}, "", false, "(no output)"},
        {"blocks whose type is no string are passed over",
         {{"content",
           {{{"type", 5}, {"text", "a number"}},
            {{"type", {{"text", true}}}, {"text", "an object"}},
            {{"type", "text"}, {"text", "kept"}}}}},
         "kept",
         false,
         "kept"},
        {"text with rows",
         {{"content", {{{"type", "text"}, {"text", "1 row"}}}}, {"structuredContent", rows}},
         "1 row",
         true,
         "1 row"},
        {"an error result",
         {{"content", {{{"type", "text"}, {"text", "ERROR: no table"}}}}, {"isError", true}},
         "ERROR: no table",
         false,
         "ERROR: no table",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [outcome, events] = step(c.answer);
        // Null if the step ended in any other way than with a result.
        const auto* finished = std::get_if<ToolFinished>(&outcome);
        ASSERT_NE(finished, nullptr);
        EXPECT_EQ(finished->result.call_id, "call-1");
        EXPECT_EQ(finished->result.name, "run");
        EXPECT_EQ(finished->result.content, c.to_model);
        EXPECT_EQ(finished->result.is_error, c.is_error);
        // Fatal, because the next line reads the second event, the one that carries the finished
        // call.
        ASSERT_EQ(events.size(), 2u);
        const auto* shown = std::get_if<ToolCallFinished>(&events[1]);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text, c.shown);
        // Structured content alone is not enough: {"count":3} reaches the model but gives no
        // table.
        EXPECT_EQ(shown->table.has_value(), c.table);
        EXPECT_EQ(shown->is_error, c.is_error);
    }
}

TEST(EngineNotes, MarkedLinesAreTrimmedAndCutTo400Characters) {
    const std::string marker = "http response status code:";
    // Exactly 400 characters: the marker has 26, so 374 are added. Subtracting its size works
    // because the marker is plain ASCII.
    const auto full = marker + repeat("x", 400 - marker.size());
    // Also 400 characters, but 774 bytes, so a limit counted in bytes would cut it.
    const auto wide = marker + repeat("é", 400 - marker.size());
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> notes;
    };
    // The marker must occur exactly, with its lower case, single spaces and colon. White space is
    // trimmed before the length is measured, so the full line between spaces stays whole, while
    // one character more replaces the rest with "...".
    const std::vector<Case> cases = {
        {{"  GET /a " + marker + " 404 now \t"}, {"GET /a " + marker + " 404 now"}},
        {{"\u00a0" + marker + " 200\u3000"}, {marker + " 200"}},
        {{"HTTP response status code: 500", "http response status code 500",
          "http  response status code: 1", ""},
         {}},
        {{"a " + marker + " 1", "unrelated", "b " + marker + " 2"},
         {"a " + marker + " 1", "b " + marker + " 2"}},
        {{full}, {full}},
        {{full + "y"}, {full + "..."}},
        {{"   " + full + "   "}, {full}},
        {{wide}, {wide}},
        {{wide + "é"}, {wide + "..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        EXPECT_EQ(engine_notes(c.lines), c.notes);
    }
}

TEST_F(ToolStepTest, OnlyACallThatHadTheEngineToItselfGetsTheLinesWrittenDuringIt) {
    open();
    const std::string note = "GET /x http response status code: 503";
    // Written before the call starts, so it must not appear in the call's notes although it holds
    // the marker.
    tail->push_line("before the call " + note);
    auto [alone, alone_request] = call();
    // Pushed after call() has returned, so it falls within the call. Its blanks have to be gone
    // from the note, and the unrelated line after it must be left out.
    tail->push_line("  " + note + "  ");
    tail->push_line("unrelated");
    peer.answer(alone_request, text_answer("ok"));
    EXPECT_EQ(alone.get()->engine_notes, std::vector<std::string>{note});

    // The second starts while the first runs; the third while the second still runs.
    auto [first, first_request] = call();
    auto [second, second_request] = call();
    // Two calls are running, so the line can't be assigned to either of them, and neither may
    // claim it.
    tail->push_line(note);
    peer.answer(first_request, text_answer("1"));
    EXPECT_TRUE(first.get()->engine_notes.empty());
    // The first call is over, but the second still runs, so this one shares the engine from its
    // start.
    auto [third, third_request] = call();
    tail->push_line(note);
    peer.answer(second_request, text_answer("2"));
    EXPECT_TRUE(second.get()->engine_notes.empty());
    peer.answer(third_request, text_answer("3"));
    // It was the last one running when its answer came, but having shared the engine for a part of
    // its time is enough to lose the notes.
    EXPECT_TRUE(third.get()->engine_notes.empty());

    // With the earlier calls all finished, a new one has the engine to itself and gets its line
    // again: the sharing leaves no lasting mark on the session.
    auto [later, later_request] = call();
    tail->push_line(note);
    peer.answer(later_request, text_answer("4"));
    EXPECT_EQ(later.get()->engine_notes, std::vector<std::string>{note});
}

}  // namespace
}  // namespace vorlane::agent::runtime
