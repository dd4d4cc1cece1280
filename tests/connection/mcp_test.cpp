/*
 * Checks how an engine handle starts its MCP process: when it refuses, which command it builds,
 * and what becomes of the launcher's answer. A launcher is given the built command and returns the
 * one to run, so a test can inspect the first while a harmless program runs in its place. Both
 * calls are run to completion on the runtime's executor. Order matters: before start and after
 * stop they are refused, while an engine that failed still serves.
 */
#include "double_fixture.hpp"

#include <unistd.h>

namespace vorlane::connection {
namespace {

using platform::ChildCommand;

class McpTest : public DoubleEngineTest {
  protected:
    Result<platform::PipedChild, core::IpcError> launch(core::SafetyMode mode,
                                                        AgentLauncher launcher) {
        return testing::run_on(runtime.executor(), engine->mcp_launch(mode, std::move(launcher)));
    }
    // A launcher that remembers the command and starts `cat` in its place.
    AgentLauncher recording_launcher() {
        // The lambda writes to the fixture's members, so it is of use only while the test lives. A
        // later launch overwrites the remembered command but adds to the count.
        return [this](ChildCommand command) -> Result<ChildCommand, core::IpcError> {
            ++launcher_calls;
            given = std::move(command);
            return ChildCommand{"/bin/cat", {}, dir.path()};
        };
    }
    int launcher_calls = 0;
    std::optional<ChildCommand> given;
};

TEST_F(McpTest, NothingStartsBeforeTheEngineIsReadyOrAfterStop) {
    make();
    auto process = testing::run_on(runtime.executor(), engine->mcp_process(core::SafetyMode::Safe));
    ASSERT_FALSE(process);
    EXPECT_EQ(process.error(), core::IpcError::engine_not_running());
    EXPECT_FALSE(launch(core::SafetyMode::Safe, recording_launcher()));
    // The refusal comes before the launcher is called and before the audit folder is created.
    EXPECT_EQ(launcher_calls, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "roaming" / "audit"));

    ASSERT_EQ(start().state, engine::EngineState::Running);
    stop();
    auto after_stop = launch(core::SafetyMode::Safe, recording_launcher());
    ASSERT_FALSE(after_stop);
    EXPECT_EQ(after_stop.error(), core::IpcError::engine_not_running());
    EXPECT_EQ(launcher_calls, 0);
}

TEST_F(McpTest, TheLauncherGetsTheExactCommandAndItsProgramRunsWithPipes) {
    make();
    ASSERT_EQ(start().state, engine::EngineState::Running);
    auto process = launch(core::SafetyMode::FullAccess, recording_launcher());
    ASSERT_TRUE(process) << core::error_text(process.error());
    EXPECT_EQ(launcher_calls, 1);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->program, kEngineDouble);
    EXPECT_EQ(given->working_folder, dir / "engine");
    // The configuration is compared as exact text, so key order counts: names are in alphabetical
    // order at each level. The folder is pasted in unescaped, so its path must hold no quote or
    // backslash.
    const std::string config =
        R"({"server":{"audit":{"file":{"dir":")" + (dir / "roaming" / "audit").string() +
        R"("},"format":"jsonl"},"mode":"full_access","request_timeout":"5m",)"
        R"("transport":"stdio"}})";
    EXPECT_EQ(given->arguments,
              (std::vector<std::string>{"mcp", "--mcp.server.type=stdio", "--approot",
                                        (dir / "engine").string(), "--mcp.config", config}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "roaming" / "audit"));

    // cat echoes its input, so the same three bytes coming back show that both pipes lead to the
    // program the launcher returned.
    ASSERT_EQ(::write(process->input.get(), "hi\n", 3), 3);
    char buffer[3];
    ASSERT_EQ(::read(process->output.get(), buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "hi\n");
}

TEST_F(McpTest, TheEnvironmentFileIsReadAtEachCommand) {
    make();
    ASSERT_EQ(start().state, engine::EngineState::Running);
    set_settings([](core::Settings& s) { s.env_file = "/etc/vorlane.env"; });
    ASSERT_TRUE(launch(core::SafetyMode::Safe, recording_launcher()));
    // The setting changes after start, yet the next launch sees it. The option and its value join
    // the six arguments of the plain command, 6 + 2 = 8, and take indexes 4 and 5, where
    // --mcp.config stood.
    ASSERT_EQ(given->arguments.size(), 8u);
    EXPECT_EQ(given->arguments[4], "--env.file");
    EXPECT_EQ(given->arguments[5], "/etc/vorlane.env");
}

TEST_F(McpTest, ALauncherErrorIsPassedOnAndNothingStarts) {
    make();
    ASSERT_EQ(start().state, engine::EngineState::Running);
    auto process =
        launch(core::SafetyMode::Safe, [](ChildCommand) -> Result<ChildCommand, core::IpcError> {
            return fail(core::IpcError::agent("Could not write the agent's configuration x: y"));
        });
    ASSERT_FALSE(process);
    EXPECT_EQ(process.error(),
              core::IpcError::agent("Could not write the agent's configuration x: y"));
}

TEST_F(McpTest, AfterAnUnexpectedExitTheEngineInfoStillServes) {
    scenario_is(R"({"statements":[{"sql":"SELECT crash","steps":[{"exit":1}]}]})");
    make();
    ASSERT_EQ(start().state, engine::EngineState::Running);
    EXPECT_FALSE(testing::run_on(runtime.executor(), engine->query_once("SELECT crash")));
    // The query's error can arrive before the status changes, so the state is polled.
    ASSERT_TRUE(
        testing::eventually([&] { return engine->status().state == engine::EngineState::Failed; }));
    auto process =
        testing::run_on(runtime.executor(), engine->mcp_process(core::SafetyMode::ReadOnly));
    ASSERT_TRUE(process) << core::error_text(process.error());
    EXPECT_TRUE(process->log);
}

}  // namespace
}  // namespace vorlane::connection
