/*
 * Sends commands through a FakeShell and checks how the dispatcher turns a call into one reply: it
 * finds the command by its exact name, reads the arguments, runs the body inline or as a task
 * spawned by the host, and answers with a result or an error. The last tests skip the dispatcher
 * and use the page log and the argument reader directly. Most replies are compared as whole
 * strings, so the wording, the order of JSON fields and the order in which arguments are read all
 * count as behaviour here.
 */
#include <gtest/gtest.h>

#include <set>

#include "fake_shell.hpp"

namespace vorlane::ipc {
namespace {

using testing::FakeShell;

TEST(CommandTable, HoldsTheThirtyCommandsOnceEachWithThreeInline) {
    // A set drops repeated names, so finding thirty in both the set and the table shows that none
    // is listed twice.
    std::set<std::string_view> names;
    std::set<std::string_view> inline_names;
    for (const auto& entry : command_table()) {
        names.insert(entry.name);
        if (entry.runs_inline())
            inline_names.insert(entry.name);
    }
    EXPECT_EQ(command_table().size(), 30u);
    EXPECT_EQ(names.size(), 30u);
    EXPECT_EQ(inline_names,
              (std::set<std::string_view>{"open_link", "reveal_log", "clipboard_write_text"}));
}

TEST(Dispatcher, NamesOutsideTheTableAreNotHandled) {
    FakeShell shell;
    // Lookup is exact: another letter case, a trailing blank, a dash for the underscore, a mere
    // prefix and the empty name all miss.
    for (const char* name : {"Engine_status", "engine_status ", "engine-status", "engine", ""}) {
        EXPECT_EQ(shell.call(name, nlohmann::json::object()), std::vector<std::string>{"not found"})
            << name;
    }
    // A miss ends before the host is asked to run anything.
    EXPECT_EQ(shell.spawned, 0);
}

TEST(Dispatcher, TasksRunThroughTheHostAndInlineCommandsDoNot) {
    FakeShell shell;
    EXPECT_TRUE(shell.reply("engine_status", {}).starts_with(R"(resolve {"state":"running",)"));
    // The host counts a task before starting it, so the number is settled by the time the reply
    // has arrived.
    EXPECT_EQ(shell.spawned, 1);
    EXPECT_EQ(shell.reply("clipboard_write_text", {{"text", "x"}}), "resolve null");
    // The count stays at one because the clipboard command ran inline and did not go through the
    // host's spawn.
    EXPECT_EQ(shell.spawned, 1);
}

TEST(Dispatcher, StateThatIsNotManagedIsRejectedByTheShell) {
    FakeShell shell;
    // The host's state callback reads this flag at each call, so it can be changed after the
    // dispatcher has been built.
    shell.state_managed = false;
    // This rejection is a bare JSON string, as argument errors are, while errors from a command's
    // body are objects with a kind and a message.
    EXPECT_EQ(shell.reply("engine_status", {}),
              R"(reject "state not managed for field `state` on command `engine_status`")");
    // Commands without state still work.
    EXPECT_EQ(shell.reply("clipboard_write_text", {{"text", "x"}}), "resolve null");
}

TEST(Dispatcher, ABodyThatThrowsIsAnsweredAsInternal) {
    FakeShell shell;
    shell.state->engine = nullptr;  // the body dereferences it
    // Only status() matters here, since engine_status calls it. The other overrides return empty
    // values.
    struct Throwing final : EngineAccess {
        engine::EngineStatus status() override { throw std::runtime_error("boom"); }
        Task<engine::EngineStatus> restart() override { co_return engine::EngineStatus{}; }
        Task<Result<RunSummary, IpcError>> run(std::string, std::string,
                                               std::function<void(QueryEvent&&)>,
                                               ReadPace) override {
            co_return RunSummary{};
        }
        bool abandon(const std::string&) override { return false; }
        Task<Result<QueryResult, IpcError>> query_once(std::string) override {
            co_return QueryResult{};
        }
    };
    // Swapping the service works after construction because the host hands out this same state
    // object. The exception's text becomes the message, and the caller still gets a reply instead
    // of waiting for one.
    shell.state->engine = std::make_shared<Throwing>();
    EXPECT_EQ(shell.reply("engine_status", {}), R"(reject {"kind":"internal","message":"boom"})");
}

// Argument rejections, one row per rule.
struct ArgumentCase {
    // Has to be a name from the command table; otherwise call() answers "not found" and no
    // argument is read.
    const char* command;
    nlohmann::json payload;
    // The complete expected message. The shell's text is itself a JSON string, hence the escaped
    // quotes around it and the doubled escapes around gemini.
    const char* reply;
};

class ArgumentRejections : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentRejections, AnswerWithTheShellsText) {
    FakeShell shell;
    EXPECT_EQ(shell.reply(GetParam().command, GetParam().payload), GetParam().reply);
    // A rejected argument must leave no trace: no run started, no statement sent and no history
    // entry written.
    EXPECT_TRUE(shell.engine->runs.empty());
    EXPECT_TRUE(shell.engine->once_statements.empty());
    EXPECT_TRUE(shell.history->records.empty());
}

// An array payload has no keys, so the first argument, runId, is reported missing. A channel that
// is no string gets the usual argument message, while a string of the wrong form gets its own
// message without the command's name. Channel ids have 32 bits: 4294967296 is 2^32, one more than
// the largest, and fails like "abc". Variant names are case-sensitive, so "Accept" is not
// "accept".
INSTANTIATE_TEST_SUITE_P(
    Dispatcher, ArgumentRejections,
    ::testing::Values(
        ArgumentCase{"query_run",
                     {{"runId", "r"}, {"onEvent", "__CHANNEL__:1"}},
                     "reject \"invalid args `sql` for command `query_run`: command query_run "
                     "missing required key sql\""},
        ArgumentCase{"query_run", nlohmann::json::array(),
                     "reject \"invalid args `runId` for command `query_run`: command query_run "
                     "missing required key runId\""},
        ArgumentCase{"query_run",
                     {{"runId", "r"}, {"sql", 5}, {"onEvent", "__CHANNEL__:1"}},
                     "reject \"invalid args `sql` for command `query_run`: invalid type: integer "
                     "`5`, expected a string\""},
        ArgumentCase{"query_run",
                     {{"runId", "r"}, {"sql", "x"}, {"onEvent", "__CHANNEL__:abc"}},
                     "reject \"invalid channel value `__CHANNEL__:abc`, expected a string in the "
                     "`__CHANNEL__:ID` format\""},
        ArgumentCase{"query_run",
                     {{"runId", "r"}, {"sql", "x"}, {"onEvent", "__CHANNEL__:4294967296"}},
                     "reject \"invalid channel value `__CHANNEL__:4294967296`, expected a string "
                     "in the `__CHANNEL__:ID` format\""},
        ArgumentCase{"query_run",
                     {{"runId", "r"}, {"sql", "x"}, {"onEvent", 7}},
                     "reject \"invalid args `onEvent` for command `query_run`: invalid type: "
                     "integer `7`, expected a string\""},
        ArgumentCase{"agent_approve",
                     {{"approvalId", "approval-1"}, {"decision", "Accept"}},
                     "reject \"invalid args `decision` for command `agent_approve`: unknown "
                     "variant `Accept`, expected one of `accept`, `decline`, `cancel`\""},
        ArgumentCase{"save_text_file",
                     {{"suggestedName", "a"}, {"kind", "CSV"}, {"contents", ""}},
                     "reject \"invalid args `kind` for command `save_text_file`: unknown variant "
                     "`CSV`, expected one of `csv`, `json`, `jsonl`\""},
        ArgumentCase{"open_link",
                     {{"link", "Docs"}},
                     "reject \"invalid args `link` for command `open_link`: unknown variant "
                     "`Docs`, expected one of `docs`, `queryLibrary`, `issues`\""},
        ArgumentCase{"activity_list",
                     {{"limit", -1}},
                     "reject \"invalid args `limit` for command `activity_list`: invalid value: "
                     "integer `-1`, expected u64\""},
        ArgumentCase{"provider_icons",
                     {{"providers", {"aws", 1}}},
                     "reject \"invalid args `providers` for command `provider_icons`: invalid "
                     "type: integer `1`, expected a string\""},
        ArgumentCase{"explorer_services",
                     {{"provider", nullptr}},
                     "reject \"invalid args `provider` for command `explorer_services`: invalid "
                     "type: null, expected a string\""},
        // The first argument in table order that fails is the one reported.
        ArgumentCase{"agent_config_save",
                     {{"inference", "gemini"}, {"apiKey", 5}},
                     "reject \"invalid args `inference` for command `agent_config_save`: invalid "
                     "type: string \\\"gemini\\\", expected struct InferenceSettings\""},
        ArgumentCase{"agent_config_save",
                     {{"inference", {{"kind", "Gemini"}}}},
                     "reject \"invalid args `inference` for command `agent_config_save`: unknown "
                     "variant `Gemini`, expected one of `gemini`, `anthropic`, "
                     "`openai_compatible`, `github_copilot`\""}));

TEST(FakeShell, AReplyThatNeverComesEndsTheWaitInsteadOfHanging) {
    testing::PageLog log;
    // A channel message wakes the wait but is not a reply, so the wait goes on for its full
    // second.
    log.add("channel 1 {}");
    // The closing "no reply" is added to the returned copy, after whatever had arrived.
    EXPECT_EQ(log.wait_for_reply(std::chrono::seconds(1)),
              (std::vector<std::string>{"channel 1 {}", "no reply"}));
}

// The digits after the prefix may be signed: "+42" reads as id 42.
TEST(Arguments, ChannelReferencesMayCarryAPlusSign) {
    nlohmann::json payload = {{"onEvent", "__CHANNEL__:+42"}};
    ArgumentReader reader("query_run", payload);
    auto channel = reader.channel("onEvent");
    ASSERT_TRUE(channel);
    EXPECT_EQ(*channel, 42u);
}

TEST(Arguments, OptionalValuesTreatNullAsAbsentAndExtraKeysAreIgnored) {
    // One argument is present as null and the other, "limit", is missing; both must read the same.
    // The "unused" key is not asked for and causes no error.
    nlohmann::json payload = {{"program", nullptr}, {"unused", 1}};
    ArgumentReader reader("agent_delegate_info", payload);
    auto program = reader.optional_text("program");
    // There are two layers: the outer result says that reading succeeded, the inner optional that
    // there is no value.
    ASSERT_TRUE(program);
    EXPECT_FALSE(program->has_value());
    auto limit = reader.optional_count("limit");
    ASSERT_TRUE(limit);
    EXPECT_FALSE(limit->has_value());
}

}  // namespace
}  // namespace vorlane::ipc
