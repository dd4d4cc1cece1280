/*
 * Checks how a Copilot run is prepared: finding the CLI, vetting tool names, writing the MCP
 * configuration and building the command line. prepare_agent_launch takes the settings and returns
 * a launcher. Calling that with the engine's command writes the file and gives the launch, or an
 * error. The tests use real files in temporary folders, because permissions, file types and failed
 * writes are part of what is checked.
 */
#include "../support/copilot_command.hpp"
#include "agent/copilot/agent_launch.hpp"
#include "agent/copilot/cli_location.hpp"
#include "core/private_files.hpp"
#include "platform/path_search.hpp"
#include "run_on.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vorlane::agent::copilot {
namespace {

using vorlane::testing::TempFolder;
using vorlane::testing::write_file;

// The last field is the engine's working folder, which ends up as "cwd" in the configuration.
platform::ChildCommand engine_command(std::vector<std::string> args) {
    return {"/opt/vorlane/bin/vorlane", std::move(args), "/home/u/.local/share/vorlane"};
}

// A failed read gives a marker text, so the comparison fails with a readable message.
std::string read(const std::filesystem::path& path) {
    auto bytes = core::read_file_bytes(path);
    return bytes ? *bytes : std::string("<unreadable>");
}

TEST(AgentLaunch, WritesTheConfigurationWholeAndBuildsTheCommandLine) {
    TempFolder dir;
    const auto config = dir / "mcp-config-delete_safe.json";
    // Both passes write to the same path, so the second also covers replacing an existing file.
    // The text compared after the loop comes from that second pass.
    for (bool subagents : {false, true}) {
        auto launcher = prepare_agent_launch(
            {config, "/usr/bin/copilot", {"vorlane-A", "vorlane-B"}, dir / "workspace", subagents},
            "GitHub Copilot");
        // This argument is itself JSON, so the file has to escape it once more: its two
        // backslashes become four and its quotes gain a backslash.
        auto launch =
            launcher(engine_command({"mcp", "--mcp.config", R"({"server":{"dir":"C:\\x"}})"}));
        ASSERT_TRUE(launch);
        EXPECT_EQ(launch->program, "/usr/bin/copilot");
        EXPECT_EQ(launch->working_folder, dir / "workspace");
        EXPECT_EQ(launch->arguments,
                  agent::testing::copilot_arguments(config, {"vorlane-A", "vorlane-B"}, subagents));
    }
    // The whole text is compared, including sorted keys, two-space indentation and no newline at
    // the end.
    EXPECT_EQ(read(config), R"({
  "mcpServers": {
    "vorlane": {
      "args": [
        "mcp",
        "--mcp.config",
        "{\"server\":{\"dir\":\"C:\\\\x\"}}"
      ],
      "command": "/opt/vorlane/bin/vorlane",
      "cwd": "/home/u/.local/share/vorlane",
      "tools": [
        "*"
      ],
      "type": "local"
    }
  }
})");
    struct stat info {};
    ASSERT_EQ(::stat(config.c_str(), &info), 0);
    // The mask keeps the nine permission bits. 0600 lets the owner alone read and write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AgentLaunch, WithoutToolsTheToolListIsEmptyOrTaskAlone) {
    TempFolder dir;
    for (bool subagents : {false, true}) {
        auto launch =
            prepare_agent_launch({dir / "c.json", "/usr/bin/copilot", {}, dir.path(), subagents},
                                 "GitHub Copilot")(engine_command({}));
        ASSERT_TRUE(launch);
        // With no tools the flag comes last with nothing after it, which stands for an empty list.
        // Turning subagents on adds "task" as the only entry.
        EXPECT_EQ(launch->arguments.back(), subagents ? "task" : "--available-tools");
    }
}

TEST(AgentLaunch, RefusalsLeaveTheOldConfigurationUntouched) {
    TempFolder dir;
    const auto config = dir / "mcp-config-safe.json";
    write_file(config, "old");
    struct Case {
        std::vector<std::string> tools;
        platform::ChildCommand command;
        std::string message;
    };
    // The first argument holds an encoded surrogate, which UTF-8 forbids, and each of its three
    // bytes shows as one replacement character. The program path is checked in the same way.
    // "vorlane-" plus 121 letters makes 129, one over the limit. An empty message means that only
    // the error kind is compared.
    const Case cases[] = {
        {{},
         engine_command({"mcp", "bad \xED\xA0\x80 arg"}),
         "A path the engine is started with is not valid Unicode: bad "
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD arg"},
        {{},
         {"/opt/\xFF/vorlane", {}, "/"},
         "A path the engine is started with is not valid Unicode: /opt/\xEF\xBF\xBD/vorlane"},
        {{"vorlane-ok", "vorlane-two words"},
         engine_command({}),
         "GitHub Copilot cannot be given the engine's tool \"vorlane-two words\": a tool name may "
         "hold only letters, digits, '_', '.' and '-', at most 128 of them."},
        {{"vorlane-" + std::string(121, 'x')}, engine_command({}), ""},
        {{"--allow-all-tools;x"}, engine_command({}), ""},
    };
    for (const auto& c : cases) {
        auto launch = prepare_agent_launch({config, "/usr/bin/copilot", c.tools, dir.path(), false},
                                           "GitHub Copilot")(c.command);
        ASSERT_FALSE(launch);
        EXPECT_EQ(launch.error().kind(), core::IpcError::Kind::Agent);
        if (!c.message.empty()) {
            EXPECT_EQ(launch.error().text(), c.message);
        }
        // The old content survives only if all checks come before the file is opened for writing.
        EXPECT_EQ(read(config), "old");
    }
}

TEST(AgentLaunch, AConfigurationThatCannotBeWrittenIsReported) {
    TempFolder dir;
    // The parent folder is never created, so the write fails with error 2. The launcher has to
    // report this and not create the folder.
    const auto config = dir / "missing" / "mcp-config-safe.json";
    auto launch = prepare_agent_launch({config, "/usr/bin/copilot", {}, dir.path(), false},
                                       "GitHub Copilot")(engine_command({}));
    ASSERT_FALSE(launch);
    EXPECT_EQ(launch.error().text(), "Could not write the agent's configuration " +
                                         config.string() +
                                         ": No such file or directory (os error 2)");
}

TEST(AgentLaunch, ToolNamesTheCommandLineCanCarry) {
    for (const char* name : {"a", "vorlane-run_query", "x.y-z_1"})
        EXPECT_TRUE(is_safe_tool_name(name)) << name;
    // Covers the empty name, one character over the limit, a space, a slash, a letter outside
    // ASCII and a line break. The line after the loop shows that exactly 128 is still allowed.
    for (std::string name : {std::string(), std::string(129, 'a'), std::string("a b"),
                             std::string("a/b"), std::string("é"), std::string("a\nb")})
        EXPECT_FALSE(is_safe_tool_name(name)) << name;
    EXPECT_TRUE(is_safe_tool_name(std::string(128, 'a')));
}

TEST(CliLocation, TheConfiguredLocationMustBeAFileAndPathHoldsOnlyAbsoluteExecutables) {
    TempFolder dir;
    for (const char* folder : {"plain", "noexec", "good", "later", "rel"})
        std::filesystem::create_directories(dir / folder);
    write_file(dir / "noexec" / "copilot", "#!/bin/sh\n");
    write_file(dir / "good" / "copilot", "#!/bin/sh\n", true);
    write_file(dir / "later" / "copilot", "#!/bin/sh\n", true);
    // A folder with the CLI's name, to show that the search wants a regular file and not just a
    // matching entry.
    std::filesystem::create_directories(dir / "plain" / "copilot");

    // The leading colon makes an empty entry, and "rel" is relative. "plain" holds only a folder
    // of that name and "noexec" a file without execute permission. "good" is therefore the first
    // usable entry, and "later" shows that the order of PATH decides.
    const auto path = ":" + (dir / "plain").string() + ":rel:" + (dir / "noexec").string() + ":" +
                      (dir / "good").string() + ":" + (dir / "later").string();
    EXPECT_EQ(locate_cli(std::nullopt, path).value_or(""), dir / "good" / "copilot");
    EXPECT_EQ(platform::find_on_path("copilot", (dir / "later").string()),
              dir / "later" / "copilot");

    const std::string not_found =
        "The GitHub Copilot CLI was not found on PATH. Install it and run `copilot login`, or set "
        "its location in Settings.";
    // No PATH, an empty PATH and a PATH without a usable file all give the same message.
    for (const std::optional<std::string>& unfound :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>((dir / "plain").string())}) {
        auto located = locate_cli(std::nullopt, unfound);
        ASSERT_FALSE(located);
        EXPECT_EQ(located.error(), core::IpcError::agent(not_found));
    }

    // A configured location wins even though PATH would find the copy in "good" first.
    const std::string configured = (dir / "later" / "copilot").string();
    EXPECT_EQ(locate_cli(configured, path).value_or(""), dir / "later" / "copilot");
    // A wrong configured location is an error although PATH holds a working copy, so the user
    // learns of the bad setting instead of silently running another file.
    for (const auto& wrong : {dir / "plain", dir / "nothing"}) {
        auto located = locate_cli(wrong.string(), path);
        ASSERT_FALSE(located);
        EXPECT_EQ(located.error().text(),
                  "The Copilot CLI location in Settings does not point to a file: " +
                      wrong.string() + ". Correct it, or clear it to search PATH.");
    }

    EXPECT_TRUE(is_cli_file(dir / "good" / "copilot"));
    EXPECT_FALSE(is_cli_file(dir / "noexec" / "copilot"));
    EXPECT_FALSE(is_cli_file("good/copilot"));
    // Differs from the accepted file in "good" only by its name, so the refusal rests on the name.
    write_file(dir / "good" / "bash", "#!/bin/sh\n", true);
    EXPECT_FALSE(is_cli_file(dir / "good" / "bash"));
}

}  // namespace
}  // namespace vorlane::agent::copilot
