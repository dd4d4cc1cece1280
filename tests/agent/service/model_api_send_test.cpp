// agent_send with the real model backends against the model API double, which refuses a
// conversation the way the hosted APIs do, and the engine double's MCP-server mode.
#include "agent_send_fixture.hpp"
#include "model_api_server.hpp"

namespace vorlane::agent::testing {
namespace {

using core::BackendKind;

// The model side is an HTTP double, so the real backends build and send their own requests. A test
// calls begin, then wire_backends, then use for each backend it wants to talk to.
class ModelApiSendTest : public AgentSendTest {
  protected:
    // The commands with each turn's backend built from the settings, as the application does.
    void wire_backends(core::SafetyMode mode = core::SafetyMode::FullAccess) {
        // The base wire stores Gemini settings. They stay in force until use or set_settings
        // replaces them, which the last test relies on.
        wire(mode, real_backends());
    }
    // Chat on `kind` at the double, with `key` stored for it.
    void use(BackendKind kind, const std::string& key) {
        // The OpenAI-compatible backend expects the version path as part of its base URL; the
        // others get the bare address.
        const std::string base =
            server.base_url() + (kind == BackendKind::OpenaiCompatible ? "/v1" : "");
        set_settings([&](core::Settings& s) {
            s.inference = core::InferenceSettings{kind, "m", base, {}, false};
        });
        // The key is stored under the name that belongs to this backend kind, so keys of kinds
        // used earlier in a test stay in place beside it.
        ASSERT_TRUE(secrets->set(*core::api_key_name(kind), key));
    }
    std::vector<std::string> send(const std::string& text) {
        return shell.call("agent_send", {{"text", text}, {"onEvent", "__CHANNEL__:7"}},
                          std::make_shared<ipc::testing::PageLog>());
    }
    // The data of each channel message of `event`.
    static std::vector<nlohmann::json> data_of(const std::vector<std::string>& messages,
                                               const std::string& event) {
        std::vector<nlohmann::json> found;
        // The prefix check must come first. A reply such as "resolve null" has no brace, and
        // event_of would throw on it.
        for (const auto& message : messages)
            if (message.starts_with("channel ") && event_of(message) == event)
                found.push_back(nlohmann::json::parse(message.substr(message.find('{')))["data"]);
        return found;
    }

    // Each test gets its own double, so requests() holds that test's requests only.
    doubles::ModelApiServer server;
};

// A conversation in which a tool call has no answer is refused by the model API, which would block
// the chat for good after a crash. The first turn kills the engine in the middle of a call; the
// second shows that the conversation can still be continued.
TEST_F(ModelApiSendTest, AfterTheEngineDiesMidCallTheNextTurnGoesThrough) {
    begin(
        R"({"statements":[{"sql":"SELECT die","steps":[{"stderr":"engine failing"},{"exit":3}]}]})");
    wire_backends();
    for (const auto kind : {BackendKind::OpenaiCompatible, BackendKind::Anthropic}) {
        SCOPED_TRACE(core::backend_kind_text(kind));
        use(kind, "sk-test-key-1");
        // The change runs alone after the failing call, so it never starts: both calls are
        // answered with the failure, whatever the timing.
        server.script(nlohmann::json::parse(R"([
            {"toolCalls": [{"name": "run_select_query", "arguments": {"sql": "SELECT die"}},
                           {"name": "run_mutation_query",
                            "arguments": {"sql": "DELETE FROM aws.ec2.instances"}}]},
            {"text": "Back again."}])"));
        // The double keeps its requests across both backend kinds, so the count is taken relative
        // to this point.
        const auto sent_before = server.requests().size();

        const auto died = send("die");
        // Only the start of the message is compared; what follows the line break is left open.
        EXPECT_TRUE(died.back().starts_with(
            R"(reject {"kind":"agent","message":"The engine's MCP server stopped: Transport closed\n)"))
            << died.back();
        const auto next = send("again");
        ASSERT_TRUE(next.back().starts_with("resolve ")) << next.back();
        EXPECT_EQ(data_of(next, "assistantText").at(0)["text"], "Back again.");

        // The second turn's request answered both calls of the reply, with the failure.
        const auto requests = server.requests();
        // Two more requests, one for each turn: the first turn ends with the engine's failure and
        // never goes back to the model.
        ASSERT_EQ(requests.size(), sent_before + 2);
        const auto& body = requests.back().body;
        // The failure text must occur twice, once for each tool call of the reply. The second
        // search starts at first + 1 so that it cannot find the same place again.
        const auto first = body.find("The engine's MCP server stopped: Transport closed");
        ASSERT_NE(first, std::string::npos) << body;
        EXPECT_NE(body.find("The engine's MCP server stopped: Transport closed", first + 1),
                  std::string::npos)
            << body;
        // Drops the conversation, so the next backend kind starts without this one's messages.
        EXPECT_EQ(shell.reply("agent_reset", nlohmann::json::object()), "resolve null");
    }
}

// A model can repeat the key it was called with, in its text or in a tool call. Both are checked
// on each way out: the page, the log and the engine's audit.
TEST_F(ModelApiSendTest, AKeyEchoedInAnAnswerIsShownAndLoggedAsKey) {
    begin();
    wire_backends();
    const std::string key = "sk-live-5f3c9a12";
    for (const auto kind :
         {BackendKind::OpenaiCompatible, BackendKind::Anthropic, BackendKind::Gemini}) {
        SCOPED_TRACE(core::backend_kind_text(kind));
        use(kind, key);
        // The key is echoed in three places: text before a tool call, the call's SQL, and text
        // after it.
        server.script(nlohmann::json::parse(R"([
            {"text": "Your key is {{key}}.",
             "toolCalls": [{"name": "run_select_query",
                            "arguments": {"sql": "SELECT '{{key}}' AS k FROM nowhere"}}]},
            {"text": "Still {{key}}."}])"));
        const auto messages = send("show me");
        ASSERT_TRUE(messages.back().starts_with("resolve ")) << messages.back();
        for (const auto& message : messages)
            EXPECT_EQ(message.find(key), std::string::npos) << message;

        const auto texts = data_of(messages, "assistantText");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0]["text"], "Your key is [key].");
        EXPECT_EQ(texts[1]["text"], "Still [key].");
        const auto started = data_of(messages, "toolCallStarted");
        ASSERT_EQ(started.size(), 1u);
        // The statement reaches the page twice, as its own field and inside the raw arguments, and
        // the key has to be replaced in both.
        EXPECT_EQ(started[0]["sql"], "SELECT '[key]' AS k FROM nowhere");
        EXPECT_EQ(started[0]["arguments"]["sql"], "SELECT '[key]' AS k FROM nowhere");
        EXPECT_EQ(shell.reply("agent_reset", nlohmann::json::object()), "resolve null");
    }

    // The select fails on each backend, so the log gets a record that carries its SQL. Three
    // backends give the three records expected below.
    std::vector<nlohmann::json> failed;
    for (const auto& line : log_lines()) {
        EXPECT_EQ(line.find(key), std::string::npos) << line;
        auto record = nlohmann::json::parse(line);
        if (record["event"] == "tool_call_failed")
            failed.push_back(record);
    }
    ASSERT_EQ(failed.size(), 3u);
    for (const auto& record : failed)
        EXPECT_EQ(record["sql"], "SELECT '[key]' AS k FROM nowhere");
    // The engine never got the key either: its audit, shown in the activity view, has none.
    const auto activity = shell.reply("activity_list", nlohmann::json::object());
    // Finding the replacement shows that the statements did reach the activity, so the check for
    // the key is not passed by an empty list.
    EXPECT_NE(activity.find("[key]"), std::string::npos) << activity;
    EXPECT_EQ(activity.find(key), std::string::npos);
}

// The same rule is applied at two points, when settings are saved and when a turn starts, because
// stored settings need not have come through the save command.
TEST_F(ModelApiSendTest, PlainHttpToAnotherMachineIsRefusedOnSaveAndBeforeAnyRequest) {
    begin();
    wire_backends();
    const auto saved =
        shell.reply("agent_config_save", {{"inference",
                                           {{"kind", "openai_compatible"},
                                            {"model", "m"},
                                            {"baseUrl", "http://Models.Example.com/v1"}}},
                                          {"apiKey", "sk-new-key-1"}});
    // The host is reported in lower case although it was entered with capitals.
    EXPECT_EQ(saved,
              R"(reject {"kind":"settings","message":"Plain http is used only for a server on )"
              R"(this machine; use https for models.example.com."})");
    // A rejected save must leave nothing behind: the key that came with it is not stored, and the
    // Gemini settings from wire_backends are still in force.
    EXPECT_EQ(*secrets->get("inference.openai_compatible.api_key"), std::nullopt);
    EXPECT_EQ(core::settings_snapshot(*settings).inference->kind, BackendKind::Gemini);

    // Settings written before the check: the turn is refused before anything is sent.
    set_settings([](core::Settings& s) {
        s.inference = core::InferenceSettings{
            BackendKind::Anthropic, "m", "http://192.0.2.7:8080", {}, false};
    });
    // With a key in place, the rejection below can only be about the address, not about a missing
    // key.
    ASSERT_TRUE(secrets->set("inference.anthropic.api_key", "sk-test-key-1"));
    EXPECT_EQ(send("hello").back(),
              R"(reject {"kind":"agent","message":"Plain http is used only for a server on )"
              R"(this machine; use https for 192.0.2.7."})");
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vorlane::agent::testing
