/*
 * Opens sessions against a scripted agent and checks the command line, the configuration file and
 * the requests it gets, along with the errors the operator reads when opening fails. Opening goes
 * through fixed stages: find the program and the engine's tools, start the process, initialize,
 * session/new and, if a model was asked for, session/set_config_option. The tests break these
 * stages one at a time by script or by changing the fixture. The last ones cover the info command,
 * which opens a session to report on the agent, and an agent that says little about itself.
 */
#include "../support/copilot_command.hpp"
#include "../support/delegate_fixture.hpp"
#include "agent/delegate/delegate_info.hpp"

#include <fmt/format.h>

namespace vorlane::agent::delegate {
namespace {

using agent::testing::run_on;
using nlohmann::json;

class SessionOpeningTest : public agent::testing::DelegateTest {};

// The models as "id|name|description|usage" lines ("-" for no usage).
std::vector<std::string> shown(const std::vector<DelegateModel>& models) {
    // An empty name or description leaves nothing between the bars, so a model known by its id
    // alone reads "m2|||-".
    std::vector<std::string> out;
    for (const auto& m : models)
        out.push_back(m.id + "|" + m.name + "|" + m.description + "|" + m.usage.value_or("-"));
    return out;
}

TEST_F(SessionOpeningTest, OpensWithTheEnginesToolsAndReportsWhatTheAgentSaid) {
    agent.script({{"methods", {{"session/new", {{"result", models_result()}}}}}});
    auto session = open(options(), core::SafetyMode::DeleteSafe);
    ASSERT_TRUE(session) << session.error().text();
    EXPECT_EQ(session->session_id, "s-1");
    EXPECT_EQ(session->version, "1.2.3");
    EXPECT_EQ(shown(session->models), (std::vector<std::string>{"m1|Model one|fast|1x", "m2|||-"}));
    EXPECT_EQ(session->current_model, "m1");
    EXPECT_EQ(session->tool_count, 2u);
    EXPECT_FALSE(session->prompted);
    EXPECT_FALSE(session->ended);

    // The safety mode is part of the file name, so sessions of different modes do not share one
    // configuration.
    const auto config = sessions / "mcp-config-delete_safe.json";
    const auto start = agent.start();
    EXPECT_EQ(start["cwd"], (sessions / "workspace").string());
    // The tools are passed under the names the agent knows them by, with the prefix "vorlane-".
    EXPECT_EQ(start["args"], json(agent::testing::copilot_arguments(
                                 config, {"vorlane-list_providers", "vorlane-run_query"}, false)));
    const auto written = json::parse(start["config"].get<std::string>());
    EXPECT_EQ(written, agent::testing::copilot_configuration(engine->command()));

    const auto lines = agent.received_lines();
    // Exactly two requests: without a chosen model no selection is sent.
    ASSERT_EQ(lines.size(), 2u);
    // Compared as text and not as parsed JSON, so a changed key, value or number of fields shows.
    // The keys stand in alphabetical order because nlohmann::json sorts them.
    EXPECT_EQ(
        lines[0],
        R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"clientCapabilities":{"_meta":{"github.com/copilot":{"events":["subagent.started"]}},"fs":{"readTextFile":false,"writeTextFile":false},"terminal":false},"clientInfo":{"name":"vorlane-workbench","title":"Vorlane Workbench","version":"0.1.0"},"protocolVersion":1}})");
    // The session gets the same workspace folder as the process itself. Its mcpServers list is
    // empty, since the engine is set up through the configuration file.
    EXPECT_EQ(lines[1], R"({"id":2,"jsonrpc":"2.0","method":"session/new","params":{"cwd":")" +
                            (sessions / "workspace").string() + R"(","mcpServers":[]}})");
}

TEST_F(SessionOpeningTest, AModelIsSelectedTrimmedAndBlankModelsSelectNothing) {
    agent.script({{"methods", {{"session/new", {{"result", models_result()}}}}}});
    auto chosen = open(options(" m2 "));
    ASSERT_TRUE(chosen) << chosen.error().text();
    EXPECT_EQ(chosen->current_model, "m2");
    auto selections = agent.received("session/set_config_option");
    ASSERT_EQ(selections.size(), 1u);
    // The blanks around " m2 " are gone from the request as well, not just from the reported
    // model.
    EXPECT_EQ(selections[0]["params"],
              (json{{"configId", "model"}, {"sessionId", "s-1"}, {"value", "m2"}}));

    auto blank = open(options("   "));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->current_model, "m1");
    // The count covers both sessions and is still 1, so the blank model sent no request. The
    // current model stays the one the agent named in its answer.
    EXPECT_EQ(agent.received("session/set_config_option").size(), 1u);
}

TEST_F(SessionOpeningTest, HandshakeFailuresNameTheAgentAndItsLastErrorLines) {
    const auto error = [](int code, std::string message) {
        return json{{"error", {{"code", code}, {"message", std::move(message)}}}};
    };
    // Well-formed JSON, but nested far deeper than the parser goes, so the answer fails on its
    // depth and not on its syntax.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    struct Case {
        const char* name;
        json methods;
        std::string message;
    };
    // Each script breaks one method and leaves the others to the double, so the failure falls at a
    // known stage. A protocolVersion of "1" is text and not a number, hence "(none)". The
    // unreadable answer uses id 2, the id of session/new, so that it is tied to the waiting
    // request.
    const Case cases[] = {
        {"exits",
         {{"initialize", {{"steps", {{{"stderr", "fatal: no token"}}, {{"exit", 3}}}}}}},
         "GitHub Copilot stopped while starting.\nfatal: no token"},
        {"initialize refused",
         {{"initialize", error(-32603, "internal")}},
         "GitHub Copilot could not start a session: internal"},
        {"not signed in",
         {{"session/new", error(-32000, "Authentication required")}},
         "GitHub Copilot is not signed in. Run `copilot login` in a terminal, then send the "
         "message again."},
        {"protocol 2",
         {{"initialize", {{"result", {{"protocolVersion", 2}}}}}},
         "GitHub Copilot speaks a version of the agent protocol this app does not (2)."},
        {"protocol text",
         {{"initialize", {{"result", {{"protocolVersion", "1"}}}}}},
         "GitHub Copilot speaks a version of the agent protocol this app does not (none)."},
        {"no session id",
         {{"session/new", {{"result", {{"sessionId", 5}}}}}},
         "GitHub Copilot opened a session without an id."},
        // The workbench closed the connection at its own cap: the agent's error output is no clue.
        {"over-long line",
         {{"session/new",
           {{"steps",
             {{{"stderr", "writing"}},
              {{"rawRepeat", {{"text", "x"}, {"times", 16 * 1024 * 1024 + 1}}}},
              {{"raw", "\n"}}}},
            {"hang", true}}}},
         "GitHub Copilot sent a message larger than 16 MiB; the connection was closed."},
        {"unreadable answer",
         {{"session/new",
           {{"steps", {{{"raw", R"({"jsonrpc":"2.0","id":2,"result":)" + deep + "}\n"}}}},
            {"hang", true}}}},
         "GitHub Copilot sent an answer that could not be read: recursion limit exceeded at line 1 "
         "column 161"},
        {"model refused",
         {{"session/set_config_option", error(-32000, "Model m9 is not available")}},
         "GitHub Copilot could not use the model \"m9\": Model m9 is not available. Choose "
         "another in Settings, or clear it to use the agent's own choice."},
    };
    for (const auto& c : cases) {
        agent.script({{"methods", c.methods}});
        // Each case asks for m9, but just the last gets as far as selecting it; the others fail in
        // an earlier request.
        auto session = open(options("m9"));
        ASSERT_FALSE(session) << c.name;
        // Compares the complete error, so lines of error output that do not belong there fail the
        // case as well.
        EXPECT_EQ(session.error(), core::IpcError::agent(c.message)) << c.name;
    }
}

TEST_F(SessionOpeningTest, ASilentAgentTimesOutWithTheActionItWasAskedFor) {
    limits.handshake = std::chrono::seconds(1);
    // The error output comes before the silence, and the message must quote it as a hint at what
    // the agent is waiting for.
    const json hang = {{"hang", true}, {"steps", {{{"stderr", "waiting for the network"}}}}};
    struct Case {
        const char* method;
        const char* action;
    };
    // In the order the requests are made. Asking for m1 below is what brings the third one about;
    // without a model it would not be sent.
    for (const auto& c : {Case{"initialize", "answer"}, Case{"session/new", "open a session"},
                          Case{"session/set_config_option", "choose a model"}}) {
        agent.script({{"methods", {{c.method, hang}}}});
        auto session = open(options("m1"));
        ASSERT_FALSE(session) << c.method;
        EXPECT_EQ(
            session.error(),
            core::IpcError::agent(fmt::format(
                "GitHub Copilot did not {} within 1 seconds.\nwaiting for the network", c.action)))
            << c.method;
    }
}

TEST_F(SessionOpeningTest, NothingStartsWhenTheCliOrTheEngineIsMissing) {
    // The program is given as a folder, which exists but is no file. The message repeats the path
    // so that the operator can find the setting.
    auto folder = open({std::nullopt, dir.path().string(), false});
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text(),
              "The Copilot CLI location in Settings does not point to a "
              "file: " +
                  dir.path().string() + ". Correct it, or clear it to search PATH.");
    engine->running = false;
    auto stopped = open(options());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), core::IpcError::engine_not_running());
    // No start was recorded, so the missing engine is noticed before the agent's process is
    // created.
    EXPECT_TRUE(agent.start().is_null());

    // A tool name with a space is refused while the command is being prepared, again before a
    // process starts.
    tools = {"bad name"};
    engine->running = true;
    auto refused = open(options());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), core::IpcError::Kind::Agent);
    EXPECT_TRUE(agent.start().is_null());

    // Calls open_delegate_session directly, because this environment has to differ from the
    // fixture's own in one field.
    auto env = environment();
    env.sessions_folder.reset();
    auto no_folder = run_on(host.runtime.executor(),
                            open_delegate_session(env, options(), core::SafetyMode::Safe));
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().text(), "No folder for agent sessions is set up.");
}

TEST_F(SessionOpeningTest, TheInfoCommandReportsTheAgentAndStartsOnlyTheCli) {
    agent.script({{"methods", {{"session/new", {{"result", models_result()}}}}}});
    core::Settings settings;
    settings.safety_mode = core::SafetyMode::ReadOnly;
    const auto env = environment();
    // The path comes wrapped in quotes and blanks, as it may be pasted; the command has to strip
    // them before it looks for the file.
    auto info = run_on(host.runtime.executor(),
                       agent_delegate_info(env, " \"" + agent.cli().string() + "\" ", settings));
    ASSERT_TRUE(info) << info.error().text();
    EXPECT_EQ(info->version, "1.2.3");
    EXPECT_EQ(info->current_model, "m1");
    EXPECT_EQ(shown(info->models), (std::vector<std::string>{"m1|Model one|fast|1x", "m2|||-"}));
    // The mode comes from the settings passed in, which shows in the file name.
    EXPECT_TRUE(std::filesystem::exists(sessions / "mcp-config-read_only.json"));

    const auto other = dir / "tool";
    // Executable and given by its full path, so its name is the one thing that can rule it out.
    vorlane::testing::write_file(other, "#!/bin/sh\n", true);
    auto refused =
        run_on(host.runtime.executor(), agent_delegate_info(env, other.string(), settings));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "Only the Copilot CLI itself can be tried: " + other.string() +
                  " is not an executable file named copilot given by its "
                  "full path.");
    // The same path passes the name check once it is the saved program. It is then run, ends
    // without speaking the protocol and fails with an error that names GitHub Copilot, words the
    // refusal above does not contain.
    settings.inference = core::InferenceSettings{};
    settings.inference->program = other.string();
    auto saved =
        run_on(host.runtime.executor(), agent_delegate_info(env, other.string(), settings));
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().text().find("GitHub Copilot"), std::string::npos);

    EXPECT_EQ(program_argument(std::nullopt), std::nullopt);
    // Only quotes and blanks, so nothing is left and the program counts as not given.
    EXPECT_EQ(program_argument("  \"\" "), std::nullopt);
    // Quotes at the ends go, both of the two at the back included, while the one inside the path
    // stays.
    EXPECT_EQ(program_argument(" \"/a/\"b\"\" "), "/a/\"b");
}

TEST_F(SessionOpeningTest, AnAgentWithoutModelsOrVersionStillOpens) {
    // The initialize answer holds just the protocol version, and models is an empty object.
    // Neither may stop the opening; the version comes out empty and no current model is set.
    agent.script(
        {{"methods",
          {{"initialize", {{"result", {{"protocolVersion", 1}}}}},
           {"session/new", {{"result", {{"sessionId", ""}, {"models", json::object()}}}}}}}});
    auto session = open(options());
    ASSERT_TRUE(session) << session.error().text();
    EXPECT_EQ(session->version, "");
    EXPECT_EQ(session->session_id, "");
    EXPECT_TRUE(session->models.empty());
    EXPECT_FALSE(session->current_model);
}

}  // namespace
}  // namespace vorlane::agent::delegate
