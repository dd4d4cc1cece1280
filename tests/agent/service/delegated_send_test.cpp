// The delegated agent end to end: the page's agent_send and agent_delegate_info through the
// dispatcher, the assistant's commands as the application wires them, the engine double (its MCP
// mode lists the tools) and the ACP agent double standing in for the Copilot CLI.
#include <cstdlib>
#include <thread>

#include "../support/acp_double.hpp"
#include "../support/copilot_command.hpp"
#include "agent_send_fixture.hpp"

namespace vorlane::agent::testing {
namespace {

using nlohmann::json;

// Runs the real backend builder against the agent double, where the base fixture would use the
// scripted model. The wire below hides the base class's wire, so these tests pass complete
// inference settings and always run in Safe mode at first.
class DelegatedSendTest : public AgentSendTest {
  protected:
    // GTEST_FAIL returns from SetUp at once and keeps the test body from running, so a machine
    // that cannot start the double reports the reason instead of a string of unrelated failures.
    void SetUp() override {
        if (auto why = AcpDouble::cannot_start())
            GTEST_FAIL() << *why;
        AgentSendTest::SetUp();
    }
    // PATH belongs to the whole process, so a changed one would leak into later tests. It is
    // restored only if copilot_on_path saved it.
    void TearDown() override {
        if (saved_path)
            ::setenv("PATH", saved_path->c_str(), 1);
        AgentSendTest::TearDown();
    }

    // The engine running, the assistant wired as the application wires it, and `inference` as
    // the chat settings.
    void wire(const core::InferenceSettings& inference) {
        begin();
        set_settings([&](core::Settings& s) {
            s.safety_mode = core::SafetyMode::Safe;
            s.inference = inference;
        });
        // Keeps the CLI's configuration files and its workspace inside the test's own directory,
        // where the expectations below look for them.
        assistant->agent_sessions_dir = sessions;
        install_agent(real_backends());
    }

    // Without a program the CLI is looked up on PATH. The blanks around the model show that it is
    // trimmed before use, and the final true matches the subagents flag in expected_arguments.
    static core::InferenceSettings copilot(std::optional<std::string> program) {
        return {core::BackendKind::GithubCopilot, " m2 ", {}, std::move(program), true};
    }

    // Puts the double's `copilot` in front of PATH.
    void copilot_on_path() {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // that getenv returned. Call this once per test at most: a second call would save the
        // already changed PATH as the one to restore.
        const char* path = std::getenv("PATH");
        saved_path = path == nullptr ? "" : path;
        ::setenv("PATH", (agent.cli().parent_path().string() + ":" + *saved_path).c_str(), 1);
    }

    // The engine's MCP-server command for `mode`, as the configuration file must carry it.
    std::string expected_configuration(core::SafetyMode mode) {
        // The expected file is built from the engine's own command, so it follows the engine's
        // paths and mode. The comparison is on text, which makes the two-space indent part of it.
        auto command = engine->build_mcp_command(mode);
        EXPECT_TRUE(command);
        return copilot_configuration(*command).dump(2);
    }

    // The CLI's arguments for a session in `mode` with subagents on, the engine's tools.
    std::vector<std::string> expected_arguments(core::SafetyMode mode) {
        // The mode is part of the file name, so sessions in different modes are started with
        // different configuration files.
        const auto config =
            sessions / ("mcp-config-" + std::string(core::safety_mode_text(mode)) + ".json");
        // The CLI knows each engine tool by its name with a "vorlane-" prefix. There are eleven,
        // the same number that delegateStarted reports, so a new engine tool changes both places.
        return copilot_arguments(
            config,
            {"vorlane-server_info", "vorlane-list_providers", "vorlane-list_services",
             "vorlane-list_resources", "vorlane-list_methods", "vorlane-describe_method",
             "vorlane-validate_select_query", "vorlane-run_select_query",
             "vorlane-run_mutation_query", "vorlane-list_registry", "vorlane-pull_provider"},
            true);
    }

    // One message through the dispatcher: the channel's events by name and the reply.
    struct Sent {
        std::vector<json> events;
        std::string reply;
        std::vector<std::string> names() const {
            std::vector<std::string> out;
            for (const auto& event : events)
                out.push_back(event["event"]);
            return out;
        }
    };
    // Pass a page only when another thread has to watch the turn while it runs, as the stop test
    // does; otherwise each call gets a new one.
    Sent send(const std::string& text, std::shared_ptr<ipc::testing::PageLog> page =
                                           std::make_shared<ipc::testing::PageLog>()) {
        auto messages =
            shell.call("agent_send", {{"text", text}, {"onEvent", "__CHANNEL__:7"}}, page);
        Sent sent;
        // back() on an empty list would be undefined. ADD_FAILURE is used because the fatal
        // assertions cannot appear in a function that returns a value.
        if (messages.empty()) {
            ADD_FAILURE() << "agent_send gave no answer";
            return sent;
        }
        for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
            EXPECT_TRUE(messages[i].starts_with("channel 7 ")) << messages[i];
            // "channel 7 " is ten characters long, so a channel number with two digits would need
            // a different offset.
            sent.events.push_back(json::parse(messages[i].substr(10)));
        }
        sent.reply = messages.back();
        return sent;
    }

    // Needs at least one line in the log, so call it only after a turn has finished.
    json last_log_record() { return json::parse(log_lines().back()); }

    AcpDouble agent;
    std::filesystem::path sessions = dir / "roaming" / "agents" / "copilot";
    // Empty until copilot_on_path runs; TearDown takes that as the sign that there is nothing to
    // restore.
    std::optional<std::string> saved_path;
};

// One step of the agent double's script: a piece of streamed text. The pieces share one messageId
// and so belong to the same message.
json chunk(const std::string& text) {
    return {{"update",
             {{"sessionUpdate", "agent_message_chunk"},
              {"messageId", "m1"},
              {"content", {{"type", "text"}, {"text", text}}}}}};
}

TEST_F(DelegatedSendTest, DelegateInfoStartsTheCliFoundOnPathOrGivenAndReportsItsModels) {
    // Another backend is configured and the settings name no CLI: the command does not mind.
    wire({core::BackendKind::Anthropic, "", {}, {}, false});
    agent.script({{"methods", {{"session/new", {{"result", session_with_models()}}}}}});
    // The reply is compared as text, so the order of the fields counts as well as their values.
    const std::string reported =
        R"(resolve {"version":"1.2.3","currentModel":"m1","models":[)"
        R"({"id":"m1","name":"Model one","description":"fast","usage":"1x"},)"
        R"({"id":"m2","name":"","description":"","usage":null}]})";

    copilot_on_path();
    EXPECT_EQ(shell.reply("agent_delegate_info", {{"program", nullptr}}), reported);
    // The same path wrapped in blanks and quotes must start the same CLI, so both are stripped
    // before the program is run.
    EXPECT_EQ(
        shell.reply("agent_delegate_info", {{"program", " \"" + agent.cli().string() + "\" "}}),
        reported);
    // Each request for information starts a CLI of its own; nothing is held between the two calls.
    ASSERT_EQ(agent.starts(), 2u);
    const auto start = agent.start();
    EXPECT_EQ(start["cwd"], (sessions / "workspace").string());
    // Dropping the last element works only because copilot_arguments puts what the subagents flag
    // adds at the end.
    auto arguments = expected_arguments(core::SafetyMode::Safe);
    arguments.pop_back();  // no subagents for the information
    EXPECT_EQ(start["args"], json(arguments));
    EXPECT_EQ(start["config"], expected_configuration(core::SafetyMode::Safe));
    // Asking for information must not choose a model, since it only reports what the CLI offers.
    EXPECT_TRUE(agent.received("session/set_config_option").empty());

    // Only the seven characters of "reject " are compared, which leaves the wording of the error
    // free to change.
    EXPECT_EQ(shell.reply("agent_delegate_info", {{"program", 7}}).substr(0, 7), "reject ");
}

// Three messages cover the life of a session: the first starts it, the second reuses it, and the
// third replaces it because the safety mode changed in between.
TEST_F(DelegatedSendTest, TurnsStreamTheirEventsReuseTheSessionAndReplaceItWhenTheModeChanges) {
    wire(copilot(agent.cli().string()));
    // Each prompt plays the same steps: text, a tool call reported as pending, its completion
    // under the same id, and more text. These give the four events that follow delegateStarted in
    // the first turn.
    agent.script({{"methods",
                   {{"session/prompt",
                     {{"steps",
                       {chunk("Two "),
                        {{"update",
                          {{"sessionUpdate", "tool_call"},
                           {"toolCallId", "c1"},
                           {"title", "vorlane-run_select_query"},
                           {"rawInput", {{"sql", "SELECT 2"}}},
                           {"status", "pending"}}}},
                        {{"update",
                          {{"sessionUpdate", "tool_call_update"},
                           {"toolCallId", "c1"},
                           {"status", "completed"},
                           {"rawOutput",
                            {{"contents", {{{"type", "text"}, {"text", "1 row"}}}},
                             {"structuredContent", {{"rows", {{{"n", 2}}}}}}}}}}},
                        chunk("buckets.")}},
                      {"result",
                       {{"stopReason", "end_turn"},
                        {"usage", {{"inputTokens", 30}, {"outputTokens", 4}}}}}}}}}});

    auto first = send("How many buckets?");
    ASSERT_EQ(first.names(),
              (std::vector<std::string>{"delegateStarted", "assistantDelta", "toolCallStarted",
                                        "toolCallFinished", "assistantDelta"}));
    EXPECT_EQ(first.events[0]["data"], json::parse(R"({"mode":"safe","agent":"GitHub Copilot CLI",
        "version":"1.2.3","protocol":"ACP 1","model":"m2","tools":11})"));
    // dump() writes object keys in alphabetical order, so the text is stable. The tool appears
    // under the engine's own name, without the CLI's prefix.
    EXPECT_EQ(
        first.events[2]["data"].dump(),
        R"({"arguments":{"sql":"SELECT 2"},"id":"c1","sql":"SELECT 2","step":1,"tool":"run_select_query"})");
    // The table is built from the structured content: the row {"n": 2} gives the column "n" and
    // the cell "2", with the number turned into text.
    EXPECT_EQ(first.events[3]["data"]["table"],
              json::parse(R"({"columns":["n"],"rows":[["2"]],"totalRows":1,"truncated":false})"));
    // The whole prompt counts as one step, however many updates it streams. The script gives no
    // cached count, so that one stays null.
    EXPECT_EQ(first.reply,
              R"(resolve {"steps":1,"toolCalls":1,"stopped":false,"stop":{"kind":"endTurn"},)"
              R"("usage":{"inputTokens":30,"outputTokens":4,"cachedInputTokens":null}})");

    // The CLI was the configured one, started with the engine's MCP server as its tool server.
    ASSERT_EQ(agent.starts(), 1u);
    EXPECT_EQ(agent.start()["args"], json(expected_arguments(core::SafetyMode::Safe)));
    EXPECT_EQ(agent.start()["config"], expected_configuration(core::SafetyMode::Safe));
    // The configured model is chosen by one request of its own to the session, with the name
    // already trimmed.
    const auto chosen = agent.received("session/set_config_option");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0]["params"]["value"], "m2");
    const auto logged = last_log_record();
    EXPECT_EQ(logged["event"], "turn_finished");
    EXPECT_EQ(logged["backend"], "github_copilot");
    EXPECT_EQ(logged["model"], "m2");  // the settings store trims it

    // The same settings: the held session carries the next message, with nothing announced.
    auto second = send("And last week?");
    // The check is fatal because front() on an empty list is undefined.
    ASSERT_FALSE(second.events.empty()) << second.reply;
    EXPECT_EQ(second.names().front(), "assistantDelta");
    EXPECT_EQ(agent.starts(), 1u);
    // Only the new text is sent. The held session remembers the earlier messages, so they are not
    // repeated in the prompt.
    EXPECT_EQ(agent.received("session/prompt").back()["params"]["prompt"],
              (json{{{"text", "And last week?"}, {"type", "text"}}}));

    // A new safety mode: a new session, announced before it starts.
    EXPECT_EQ(shell.reply("agent_set_safety_mode", {{"mode", "read_only"}}),
              R"(resolve "read_only")");
    auto third = send("Again, please.");
    ASSERT_GE(third.events.size(), 2u);
    // A session's mode is fixed by the arguments and configuration its CLI was started with, so a
    // change of mode costs the conversation. The notice comes first so that the page can tell the
    // user before the new session reports itself.
    EXPECT_EQ(third.events[0], json::parse(R"({"event":"notice","data":{"message":
        "The safety mode changed, so GitHub Copilot started a new session. It does not remember the earlier messages."}})"));
    EXPECT_EQ(third.events[1]["event"], "delegateStarted");
    EXPECT_EQ(third.events[1]["data"]["mode"], "read_only");
    ASSERT_EQ(agent.starts(), 2u);
    // Starts are counted from 0, so 1 is the second one.
    EXPECT_EQ(agent.start_of(1)["args"], json(expected_arguments(core::SafetyMode::ReadOnly)));
    EXPECT_EQ(agent.start_of(1)["config"], expected_configuration(core::SafetyMode::ReadOnly));
    EXPECT_TRUE(third.reply.starts_with("resolve ")) << third.reply;
}

TEST_F(DelegatedSendTest, AStopReachesTheAgentAndASecondMessageMeanwhileIsTurnedAway) {
    // PATH may be changed before or after wire, as long as it happens before a message starts the
    // CLI.
    copilot_on_path();
    wire(copilot(std::nullopt));
    // The waitCancel step keeps the prompt open until a cancel arrives. The turn is therefore
    // still running when the second thread acts, without any timed delay.
    agent.script({{"methods",
                   {{"session/prompt",
                     {{"steps", {chunk("Looking"), {{"waitCancel", true}}}},
                      {"result", {{"stopReason", "cancelled"}}}}}}}});
    auto page = std::make_shared<ipc::testing::PageLog>();
    std::thread operator_([&] {
        // Streamed text proves that the first turn is under way. Without this wait the second
        // message could arrive first and become the turn itself.
        vorlane::testing::wait_until([&] {
            std::lock_guard lock(page->mutex);
            for (const auto& message : page->messages)
                if (message.find("assistantDelta") != std::string::npos)
                    return true;
            return false;
        });
        // The second message is rejected at once and not queued, and the running turn goes on
        // undisturbed.
        EXPECT_EQ(
            shell.reply("agent_send", {{"text", "More"}, {"onEvent", "__CHANNEL__:8"}}),
            R"(reject {"kind":"agent","message":"The assistant is still working on the previous message."})");
        EXPECT_EQ(shell.reply("agent_stop", json::object()), "resolve true");
    });
    auto sent = send("Count everything.", page);
    operator_.join();
    // A stopped turn still resolves. The "stopped" flag is what tells it apart, because the stop
    // kind reads endTurn here too.
    EXPECT_EQ(sent.reply,
              R"(resolve {"steps":1,"toolCalls":0,"stopped":true,"stop":{"kind":"endTurn"},)"
              R"("usage":{"inputTokens":null,"outputTokens":null,"cachedInputTokens":null}})");
    EXPECT_EQ(agent.received("session/cancel").size(), 1u);
    // The same command now gives false: the turn has ended and there is nothing left to stop.
    EXPECT_EQ(shell.reply("agent_stop", json::object()), "resolve false");
}

}  // namespace
}  // namespace vorlane::agent::testing
