// agent_send end to end: the page's call through the dispatcher, the assistant's commands as the
// application wires them, a scripted model, and the engine double's MCP-server mode.
#include <thread>

#include "agent_send_fixture.hpp"

namespace vorlane::agent::testing {
namespace {

// Whether the page got a message naming `event`.
bool saw(ipc::testing::PageLog& page, const std::string& event) {
    // The lock is needed because the callers poll the page from one thread while agent_send is
    // still running on another.
    std::lock_guard lock(page.mutex);
    // The search is a plain substring match over the whole message, so a name that also occurs
    // inside another event's data would count as seen.
    for (const auto& message : page.messages)
        if (message.find(event) != std::string::npos)
            return true;
    return false;
}

// agent_send keeps its thread busy until the turn ends, and this turn cannot end before its
// approval is answered. The approval therefore comes from a second thread, started before the
// call.
TEST_F(AgentSendTest, EventsArriveInOrderWithTheReplyLastAndTheAuditShowsInTheActivity) {
    begin(R"({"statements":[{"sql_prefix":"DELETE","steps":[{"complete":"DELETE 1"}]}]})");
    wire(core::SafetyMode::Safe);
    // Each scripted reply is one step of the turn. This one asks for a tool, so the model is asked
    // again with the result; the next has no calls and ends the turn, which gives the two steps
    // expected below.
    backend->reply("Checking first.",
                   {call("c1", "run_mutation_query", "DELETE FROM aws.ec2.volumes WHERE id = 'v'")},
                   {100, std::nullopt, std::nullopt});
    // Input tokens add up over the steps, 100 + 50 = 150. No step reports output tokens, so that
    // total stays null in the reply instead of becoming 0.
    backend->reply("Deleted.", {}, {50, std::nullopt, std::nullopt});

    auto page = std::make_shared<ipc::testing::PageLog>();
    std::thread approver([&] {
        // Answering before the request has reached the page would find no approval waiting, so the
        // thread polls first.
        ASSERT_TRUE(eventually([&] { return saw(*page, "approvalRequested"); }));
        EXPECT_EQ(
            shell.reply("agent_approve", {{"approvalId", "approval-1"}, {"decision", "accept"}}),
            "resolve true");
    });
    auto messages =
        shell.call("agent_send", {{"text", "delete v"}, {"onEvent", "__CHANNEL__:4"}}, page);
    approver.join();

    std::vector<std::string> events;
    // The last message is the reply, not an event, so the loop stops one short of it. Writing the
    // bound as i + 1 keeps it correct for an empty list, where size() - 1 would wrap around to a
    // huge number.
    for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
        EXPECT_TRUE(messages[i].starts_with("channel 4 ")) << messages[i];
        events.push_back(event_of(messages[i]));
    }
    EXPECT_EQ(events,
              (std::vector<std::string>{"sessionStarted", "assistantText", "toolCallStarted",
                                        "approvalRequested", "toolCallFinished", "assistantText"}));
    EXPECT_EQ(messages.back(),
              R"(resolve {"steps":2,"toolCalls":1,"stopped":false,"stop":{"kind":"endTurn"},)"
              R"("usage":{"inputTokens":150,"outputTokens":null,"cachedInputTokens":null}})");
    // Index 3 is the approvalRequested message in the order checked above. The operator must be
    // shown the full statement, its class and the id that agent_approve takes.
    EXPECT_NE(
        messages[3].find(
            R"("request":{"id":"approval-1","message":"Approve run_mutation_query (delete)?\nSQL: DELETE FROM aws.ec2.volumes WHERE id = 'v'","tool":"run_mutation_query","queryClass":"delete","sql":"DELETE FROM aws.ec2.volumes WHERE id = 'v'"})"),
        std::string::npos)
        << messages[3];
    // One entry for two steps: the backend is built once for the turn and serves both model
    // replies.
    EXPECT_EQ(models_seen, std::vector<std::string>{"m"});  // the settings store trims it

    // The reply is "resolve " followed by JSON; substr(8) drops those eight characters.
    auto activity =
        nlohmann::json::parse(shell.reply("activity_list", nlohmann::json::object()).substr(8));
    ASSERT_EQ(activity["agent"].size(), 1u);
    const auto& audited = activity["agent"][0];
    EXPECT_EQ(audited["tool"], "run_mutation_query");
    // The decision holds both halves of what happened: the mode asked for approval, and the
    // operator gave it.
    EXPECT_EQ(audited["decision"], "needs_approval_accepted");
    EXPECT_EQ(audited["queryClass"], "delete");
    EXPECT_EQ(audited["mode"], "safe");
    EXPECT_EQ(audited["sql"], "DELETE FROM aws.ec2.volumes WHERE id = 'v'");

    auto lines = log_lines();
    ASSERT_FALSE(lines.empty());
    // The log holds one JSON object per line, and the end of the turn is the last thing written.
    auto finished = nlohmann::json::parse(lines.back());
    EXPECT_EQ(finished["event"], "turn_finished");
    EXPECT_EQ(finished["model"], "m");
    EXPECT_EQ(finished["inputTokens"], 150);
    // An unknown count is left out of the log record, while the reply to the page carries it as
    // null.
    EXPECT_FALSE(finished.contains("outputTokens"));
    for (const auto& line : lines)
        EXPECT_EQ(line.find("secret-key"), std::string::npos);
}

// No approver thread is needed here: read-only mode refuses the change outright instead of asking.
// The refusal goes back to the model as the call's result, so the turn goes on to the second reply
// and still resolves.
TEST_F(AgentSendTest, TheActivityShowsWhatTheSafetyModeDecided) {
    begin();
    wire(core::SafetyMode::ReadOnly);
    backend->reply("", {call("r", "run_select_query", "SELECT bucket_name FROM aws.s3.buckets"),
                        call("m", "run_mutation_query", "DELETE FROM aws.s3.buckets")});
    backend->reply("I could only read.");
    auto messages = shell.call("agent_send", {{"text", "empty it"}, {"onEvent", "__CHANNEL__:2"}},
                               std::make_shared<ipc::testing::PageLog>());
    ASSERT_TRUE(messages.back().starts_with("resolve ")) << messages.back();

    auto activity =
        nlohmann::json::parse(shell.reply("activity_list", nlohmann::json::object()).substr(8));
    // Each entry becomes a row of five values, so a single comparison checks the number of calls,
    // their order and their fields. A null error marks the call that was allowed.
    std::vector<std::vector<nlohmann::json>> audited;
    for (const auto& entry : activity["agent"])
        audited.push_back(
            {entry["tool"], entry["mode"], entry["decision"], entry["queryClass"], entry["error"]});
    EXPECT_EQ(audited, (std::vector<std::vector<nlohmann::json>>{
                           {"run_select_query", "read_only", "allow", "select", nullptr},
                           {"run_mutation_query", "read_only", "refuse_immediate", "delete",
                            "The read_only safety mode allows reading statements only. This delete "
                            "statement was not run."}}));
}

// Every way out of a waiting approval answers the engine exactly once, before its session closes:
// agent_reset and the two configuration commands that reset, 50 times each, since the order once
// depended on which task ran first.
TEST_F(AgentSendTest, AResetWhileAnApprovalWaitsAnswersTheEngineBeforeClosingItsInput) {
    begin(R"({"statements":[{"sql_prefix":"DELETE","steps":[{"complete":"DELETE 1"}]}]})");
    wire(core::SafetyMode::Safe);
    // The reply is scripted once, yet each of the 150 rounds below expects the same call from it.
    backend->reply("", {call("x", "run_mutation_query", "DELETE FROM aws.ec2.volumes")});
    const std::pair<std::string, nlohmann::json> ways_out[] = {
        {"agent_reset", nlohmann::json::object()},
        {"agent_config_save", {{"inference", {{"kind", "gemini"}, {"model", "m"}}}}},
        {"agent_config_clear", nlohmann::json::object()},
    };
    constexpr int kRounds = 50;
    for (const auto& [command, payload] : ways_out) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(command + " round " + std::to_string(round));
            // agent_config_clear removes the chat settings, so each round puts them back; without
            // this its second round would be rejected as not configured.
            set_settings([](core::Settings& s) {
                s.inference =
                    core::InferenceSettings{core::BackendKind::Gemini, "m", {}, {}, false};
            });
            // The page must be new in each round. On a shared one, saw() would find the
            // approvalRequested of an earlier round and the command could run before this round's
            // approval waits.
            auto page = std::make_shared<ipc::testing::PageLog>();
            std::thread turn([&] {
                shell.call("agent_send", {{"text", "delete"}, {"onEvent", "__CHANNEL__:3"}}, page);
            });
            EXPECT_TRUE(eventually([&] { return saw(*page, "approvalRequested"); }));
            // The command has to come before the join: the turn's thread is stuck on the approval
            // and returns only once the command has answered it.
            EXPECT_TRUE(shell.reply(command, payload).starts_with("resolve "));
            turn.join();
        }
    }
    // Each engine process of a round: the answer "cancel" to its question, then its input's end.
    std::vector<std::string> seen;
    for (const auto& line : calls_logged()) {
        // An answer without an action is recorded as "?", so it shows up as a difference in the
        // final comparison instead of throwing here.
        if (line.contains("answer"))
            seen.push_back("answer " + line["answer"]["result"].value("action", "?"));
        else if (line.contains("input_ended"))
            seen.push_back("input ended");
    }
    std::vector<std::string> expected;
    // Three commands of 50 rounds give 150 pairs, 300 entries in all. A missing, repeated or
    // swapped entry breaks the equality, which is how the test checks both "exactly once" and
    // "before".
    for (int round = 0; round < 3 * kRounds; ++round) {
        expected.push_back("answer cancel");
        expected.push_back("input ended");
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(AgentSendTest, ConfigurationCommandsStoreTheKeyOnlyInTheSecretStore) {
    begin();
    wire(core::SafetyMode::Safe);
    // The key is sent with blanks around it and must be stored without them. The reply tells the
    // page only that a key exists.
    auto saved = shell.reply(
        "agent_config_save",
        {{"inference", {{"kind", "anthropic"}, {"model", ""}}}, {"apiKey", "  sk-new  "}});
    ASSERT_TRUE(saved.starts_with("resolve ")) << saved;
    auto config = nlohmann::json::parse(saved.substr(8));
    EXPECT_EQ(config["hasKey"], true);
    EXPECT_EQ(config["inference"]["kind"], "anthropic");
    // The outer dereference unwraps the result of the lookup; the optional inside it says whether
    // a key is stored, so a removed key compares equal to nullopt further down.
    EXPECT_EQ(*secrets->get("inference.anthropic.api_key"), std::optional<std::string>("sk-new"));
    EXPECT_EQ(saved.find("sk-new"), std::string::npos);
    for (const auto& line : log_lines())
        EXPECT_EQ(line.find("sk-new"), std::string::npos);

    // Clearing removes the key of the configured backend together with the settings, so no key is
    // left behind for a backend that is no longer chosen.
    auto cleared = nlohmann::json::parse(
        shell.reply("agent_config_clear", nlohmann::json::object()).substr(8));
    EXPECT_TRUE(cleared["inference"].is_null());
    EXPECT_EQ(cleared["hasKey"], false);
    EXPECT_EQ(*secrets->get("inference.anthropic.api_key"), std::nullopt);
    EXPECT_EQ(
        shell.reply("agent_send", {{"text", "hi"}, {"onEvent", "__CHANNEL__:1"}}),
        R"(reject {"kind":"agent","message":"Chat is not configured. Choose a backend in Settings."})");
    // Both commands are allowed with nothing to act on: a stop reports false because no turn is
    // running, and a reset still resolves.
    EXPECT_EQ(shell.reply("agent_stop", nlohmann::json::object()), "resolve false");
    EXPECT_EQ(shell.reply("agent_reset", nlohmann::json::object()), "resolve null");
}

}  // namespace
}  // namespace vorlane::agent::testing
