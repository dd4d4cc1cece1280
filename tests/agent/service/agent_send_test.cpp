// agent_send end to end: the page's call through the dispatcher, the assistant's commands as the
// application wires them, a scripted model, and the engine double's MCP-server mode.
#include <fstream>
#include <thread>

#include "../../ipc/fake_shell.hpp"
#include "agent/service/agent_commands.hpp"
#include "core/activity.hpp"
#include "core/app_log.hpp"
#include "../support/runtime_fixture.hpp"

namespace vorlane::agent::testing {
namespace {

class AgentSendTest : public RuntimeTest {
  protected:
    void wire(core::SafetyMode mode) {
        set_settings([mode](core::Settings& s) {
            s.safety_mode = mode;
            s.inference = core::InferenceSettings{core::BackendKind::Gemini, " m ", {}, {}, false};
        });
        ASSERT_TRUE(secrets->set("inference.gemini.api_key", "secret-key"));
        rt::ChatServices chat{
            settings,
            secrets,
            log,
            assistant,
            [this](const core::InferenceSettings& inference)
                -> Result<std::shared_ptr<backends::ModelBackend>, backends::BuildBackendError> {
                models_seen.push_back(inference.model);
                return std::shared_ptr<backends::ModelBackend>(backend);
            },
            {},
            {}};
        shell.state->agent = service::runtime_agent_service(std::move(chat), false);
        shell.state->activity =
            core::file_activity_service(engine->audit_dir(), dir / "history.jsonl");
    }

    std::vector<std::string> log_lines() {
        std::vector<std::string> lines;
        std::ifstream file(dir / "app.log");
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    ipc::testing::FakeShell shell;
    std::shared_ptr<core::MemorySecretStore> secrets = std::make_shared<core::MemorySecretStore>();
    std::shared_ptr<core::AppLog> log = std::make_shared<core::AppLog>(dir / "app.log");
    std::vector<std::string> models_seen;
};

std::string event_of(const std::string& message) {
    auto json = nlohmann::json::parse(message.substr(message.find('{')));
    return json.value("event", "");
}

TEST_F(AgentSendTest, EventsArriveInOrderWithTheReplyLastAndTheAuditShowsInTheActivity) {
    begin(R"({"statements":[{"sql_prefix":"DELETE","steps":[{"complete":"DELETE 1"}]}]})");
    wire(core::SafetyMode::Safe);
    backend->reply("Checking first.",
                   {call("c1", "run_mutation_query", "DELETE FROM aws.ec2.volumes WHERE id = 'v'")},
                   {100, std::nullopt, std::nullopt});
    backend->reply("Deleted.", {}, {50, std::nullopt, std::nullopt});

    auto page = std::make_shared<ipc::testing::PageLog>();
    std::thread approver([&] {
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(page->mutex);
            for (const auto& message : page->messages)
                if (message.find("approvalRequested") != std::string::npos)
                    return true;
            return false;
        }));
        EXPECT_EQ(
            shell.reply("agent_approve", {{"approvalId", "approval-1"}, {"decision", "accept"}}),
            "resolve true");
    });
    auto messages =
        shell.call("agent_send", {{"text", "delete v"}, {"onEvent", "__CHANNEL__:4"}}, page);
    approver.join();

    std::vector<std::string> events;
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
    EXPECT_NE(
        messages[3].find(
            R"("request":{"id":"approval-1","message":"Approve run_mutation_query (delete)?\nSQL: DELETE FROM aws.ec2.volumes WHERE id = 'v'","tool":"run_mutation_query","queryClass":"delete","sql":"DELETE FROM aws.ec2.volumes WHERE id = 'v'"})"),
        std::string::npos)
        << messages[3];
    EXPECT_EQ(models_seen, std::vector<std::string>{"m"});  // the settings store trims it

    auto activity =
        nlohmann::json::parse(shell.reply("activity_list", nlohmann::json::object()).substr(8));
    ASSERT_EQ(activity["agent"].size(), 1u);
    const auto& audited = activity["agent"][0];
    EXPECT_EQ(audited["tool"], "run_mutation_query");
    EXPECT_EQ(audited["decision"], "needs_approval_accepted");
    EXPECT_EQ(audited["queryClass"], "delete");
    EXPECT_EQ(audited["mode"], "safe");
    EXPECT_EQ(audited["sql"], "DELETE FROM aws.ec2.volumes WHERE id = 'v'");

    auto lines = log_lines();
    ASSERT_FALSE(lines.empty());
    auto finished = nlohmann::json::parse(lines.back());
    EXPECT_EQ(finished["event"], "turn_finished");
    EXPECT_EQ(finished["model"], "m");
    EXPECT_EQ(finished["inputTokens"], 150);
    EXPECT_FALSE(finished.contains("outputTokens"));
    for (const auto& line : lines)
        EXPECT_EQ(line.find("secret-key"), std::string::npos);
}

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

TEST_F(AgentSendTest, ConfigurationCommandsStoreTheKeyOnlyInTheSecretStore) {
    begin();
    wire(core::SafetyMode::Safe);
    auto saved = shell.reply(
        "agent_config_save",
        {{"inference", {{"kind", "anthropic"}, {"model", ""}}}, {"apiKey", "  sk-new  "}});
    ASSERT_TRUE(saved.starts_with("resolve ")) << saved;
    auto config = nlohmann::json::parse(saved.substr(8));
    EXPECT_EQ(config["hasKey"], true);
    EXPECT_EQ(config["inference"]["kind"], "anthropic");
    EXPECT_EQ(*secrets->get("inference.anthropic.api_key"), std::optional<std::string>("sk-new"));
    EXPECT_EQ(saved.find("sk-new"), std::string::npos);
    for (const auto& line : log_lines())
        EXPECT_EQ(line.find("sk-new"), std::string::npos);

    auto cleared = nlohmann::json::parse(
        shell.reply("agent_config_clear", nlohmann::json::object()).substr(8));
    EXPECT_TRUE(cleared["inference"].is_null());
    EXPECT_EQ(cleared["hasKey"], false);
    EXPECT_EQ(*secrets->get("inference.anthropic.api_key"), std::nullopt);
    EXPECT_EQ(
        shell.reply("agent_send", {{"text", "hi"}, {"onEvent", "__CHANNEL__:1"}}),
        R"(reject {"kind":"agent","message":"Chat is not configured. Choose a backend in Settings."})");
    EXPECT_EQ(shell.reply("agent_stop", nlohmann::json::object()), "resolve false");
    EXPECT_EQ(shell.reply("agent_reset", nlohmann::json::object()), "resolve null");
}

}  // namespace
}  // namespace vorlane::agent::testing
