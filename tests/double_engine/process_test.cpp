// The double's command lines and its process-level scenario: version output, failing and
// crashing starts, and the data folder.
#include <gtest/gtest.h>

#include <thread>

#include "double_process.hpp"
#include "wire_client.hpp"

namespace vorlane::double_engine::testing {
namespace {

// exit_code stays empty when the run did not end in time, so comparing it with an expected number
// fails instead of matching by accident.
struct FinishedRun {
    std::optional<int> exit_code;
    std::string out;
    std::string err;
};

// Runs the double to its end with `arguments` and an optional scenario in `folder`.
FinishedRun run_double(const TempFolder& folder, const std::vector<std::string>& arguments,
                       const std::optional<std::string>& scenario_json) {
    std::optional<std::filesystem::path> scenario;
    if (scenario_json) {
        scenario = folder.path() / "scenario.json";
        write_file(*scenario, *scenario_json);
    }
    DoubleProcess process(arguments, scenario, folder.path() / "out.txt",
                          folder.path() / "err.txt");
    FinishedRun run;
    // The output files are read only after the wait, when the finished process has written all it
    // will. A run that outlasts the limit is killed when the process object goes out of scope on
    // return.
    run.exit_code = process.wait_for_exit(kLimits.exit);
    run.out = read_file(folder.path() / "out.txt");
    run.err = read_file(folder.path() / "err.txt");
    return run;
}

std::vector<std::string> server_arguments(const TempFolder& folder) {
    // The port is element 4 of this list, and NeverListeningStaysUpWithoutAListener reads it from
    // there, so the order must stay. Each call picks a new free port, but the data folder is the
    // same for all calls on one folder.
    return {"srv",
            "--pgsrv.address",
            "127.0.0.1",
            "--pgsrv.port",
            std::to_string(free_port()),
            "--approot",
            (folder.path() / "data").string(),
            "--pgsrv.debug.enable"};
}

TEST(EngineDoubleCommandLine, VersionOutputIsScriptable) {
    // Without a scenario the built-in version line is printed. The second row checks that scripted
    // text comes out byte for byte, with its blank lines and doubled "v", together with a non-zero
    // exit code. The third puts the version on standard error alone and shows that the exit code
    // is 0 when the scenario gives none.
    const struct {
        std::optional<std::string> scenario;
        std::string out;
        std::string err;
        int exit_code;
    } cases[] = {
        {std::nullopt, "vorlane 0.9.1\n", "", 0},
        {R"({"version": {"stdout": "\n\n  vorlane vv1.2.3-rc1 (build 42)\n", "exit_code": 1}})",
         "\n\n  vorlane vv1.2.3-rc1 (build 42)\n", "", 1},
        {R"({"version": {"stdout": "", "stderr": "vorlane 1.0\n"}})", "", "vorlane 1.0\n", 0},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const FinishedRun run = run_double(folder, {"--version"}, c.scenario);
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(EngineDoubleCommandLine, VersionCanKeepRunningAfterItsOutput) {
    TempFolder folder;
    // Only the hang is scripted, so the default version text still has to appear, and it must be
    // written out before the ten-minute wait begins.
    write_file(folder.path() / "scenario.json", R"({"version": {"hang_ms": 600000}})");
    DoubleProcess process({"--version"}, folder.path() / "scenario.json", folder.path() / "out.txt",
                          folder.path() / "err.txt");
    const auto deadline = std::chrono::steady_clock::now() + kLimits.exit;
    // wait_for_exit is no use here, because the process is meant not to end. The file is polled
    // until the first output shows, and a missing file simply reads as empty.
    while (read_file(folder.path() / "out.txt").empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(read_file(folder.path() / "out.txt"), "vorlane 0.9.1\n");
    // The output is complete and the process still lives, which is what a caller that waits for
    // the exit has to cope with. The destructor kills it at the end of the test.
    EXPECT_TRUE(process.running());
}

TEST(EngineDoubleCommandLine, BadCommandLinesAndScenariosAreRefused) {
    // Two exit codes separate the causes: 2 for a bad command line and 70 for a bad scenario file.
    // The port 70000 is refused because ports end at 65535. The scenario is checked even for
    // --version, so a broken script cannot pass unnoticed. Among the mcp rows, one lacks options,
    // one has a configuration without a mode, and the last is complete but has a timeout of "1m"
    // where McpPeer passes "5m".
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> scenario;
        int exit_code;
        const char* message;
    } cases[] = {
        {{}, std::nullopt, 2, "no command given"},
        {{"serve"}, std::nullopt, 2, "unknown command 'serve'"},
        {{"srv", "--pgsrv.address", "127.0.0.1", "--approot", "/tmp"},
         std::nullopt,
         2,
         "missing option '--pgsrv.port'"},
        {{"srv", "--pgsrv.address", "127.0.0.1", "--pgsrv.port", "70000", "--approot", "/tmp"},
         std::nullopt,
         2,
         "invalid port '70000'"},
        {{"srv", "--pgsrv.bogus", "1"}, std::nullopt, 2, "unknown option '--pgsrv.bogus'"},
        {{"--version"}, "{not json", 70, "invalid scenario file"},
        {{"--version"}, R"({"statements": [{"steps": []}]})", 70, "neither 'sql' nor"},
        {{"mcp", "--mcp.server.type=stdio"},
         std::nullopt,
         2,
         "expected: mcp --mcp.server.type=stdio"},
        {{"mcp", "--mcp.server.type=stdio", "--approot", "/tmp", "--mcp.config",
          R"({"server":{}})"},
         std::nullopt,
         2,
         "lacks server.mode"},
        {{"mcp", "--mcp.server.type=stdio", "--approot", "/tmp", "--mcp.config",
          R"({"server":{"audit":{"file":{"dir":"/a"},"format":"jsonl"},"mode":"safe","request_timeout":"1m","transport":"stdio"}})"},
         std::nullopt,
         2,
         "unexpected --mcp.config"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const FinishedRun run = run_double(folder, c.arguments, c.scenario);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.message;
        // Only part of the error output is compared, so the wording around the message may change,
        // but the text that names the cause may not.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST(EngineDoubleServerStart, FailsTheFirstStartsThenListens) {
    TempFolder folder;
    const std::string scenario =
        R"({"srv": {"startup_stderr": ["booting"], "fail_first_starts": 2, "fail_exit_code": 9}})";
    for (int start = 1; start <= 2; ++start) {
        // run_double writes the scenario again on each pass but leaves the counter file beside it
        // alone, so the count carries over from one process to the next: the first run logs
        // "failing start 1 of 2" and the second "failing start 2 of 2".
        const FinishedRun run = run_double(folder, server_arguments(folder), scenario);
        EXPECT_EQ(run.exit_code, 9);
        EXPECT_NE(run.err.find("booting\n"), std::string::npos);
        EXPECT_NE(run.err.find("failing start " + std::to_string(start) + " of 2"),
                  std::string::npos)
            << run.err;
    }
    // The counter file is named after the scenario file with ".starts" added. It holds 2 after two
    // runs, which is the scripted number of failures, so the next start is the first one allowed
    // to listen.
    EXPECT_EQ(read_file(folder.path() / "scenario.json.starts"), "2\n");
    // The third start serves; the scenario file sits in the same folder, so the count goes on.
    write_file(folder.path() / "scenario.json", scenario);
    DoubleProcess third(server_arguments(folder), folder.path() / "scenario.json",
                        folder.path() / "out.txt", folder.path() / "err.txt");
    const auto deadline = std::chrono::steady_clock::now() + kLimits.start;
    // Checking running() ends the wait at once if the third start fails as well, and the
    // expectation below then reports the missing line.
    while (read_file(folder.path() / "err.txt").find("listening on") == std::string::npos &&
           third.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(read_file(folder.path() / "err.txt").find("listening on"), std::string::npos);
}

TEST(EngineDoubleServerStart, CrashesAfterTheScriptedTime) {
    // The server helper returns only after it has made a connection, so the scripted crash is seen
    // on a server that was already up. Code 7 is an ordinary exit; death by a signal would show as
    // 128 or more.
    DoubleServer server(std::string(R"({"srv": {"crash_after_ms": 300, "crash_exit_code": 7}})"));
    EXPECT_EQ(server.process().wait_for_exit(kLimits.exit), 7);
    EXPECT_NE(server.log().find("crashing as scripted"), std::string::npos);
}

TEST(EngineDoubleServerStart, NeverListeningStaysUpWithoutAListener) {
    TempFolder folder;
    write_file(folder.path() / "scenario.json", R"({"srv": {"never_listen": true}})");
    auto arguments = server_arguments(folder);
    // Element 4 is the port chosen by server_arguments. It is needed again below to try a
    // connection.
    const std::uint16_t port = static_cast<std::uint16_t>(std::stoi(arguments[4]));
    DoubleProcess process(arguments, folder.path() / "scenario.json", folder.path() / "out.txt",
                          folder.path() / "err.txt");
    const auto deadline = std::chrono::steady_clock::now() + kLimits.start;
    // The log line is awaited first, so the two checks below look at a process that has finished
    // starting and has decided not to listen, not at one that is merely slow.
    while (read_file(folder.path() / "err.txt").find("not listening") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(process.running());
    // The process being alive while the connection fails is the point of this scenario: a launcher
    // that watches only the process would take it for a working server.
    EXPECT_FALSE(WireClient(port).connected());
}

TEST(EngineDoubleServerStart, ExitCodeStatementEndsTheProcess) {
    DoubleServer server(
        std::string(R"({"statements": [{"sql": "SELECT die", "steps": [{"exit": 42}]}]})"));
    WireClient client(server.port());
    ASSERT_TRUE(client.log_in());
    // The query is sent without waiting for an answer, because the process exits in the middle of
    // the statement and no ready message would follow.
    ASSERT_TRUE(client.send(query_message("SELECT die")));
    EXPECT_EQ(server.process().wait_for_exit(kLimits.exit), 42);
}

TEST(EngineDoubleServerStart, InstalledProvidersSurviveARestart) {
    // Declared before both servers, so the folder outlives them. Passing it as the approot
    // replaces the private data folder each server would otherwise use and lose.
    TempFolder data;
    {
        DoubleServer first(std::nullopt, data.path());
        WireClient client(first.port());
        ASSERT_TRUE(client.log_in());
        const auto pulled = client.query("REGISTRY PULL okta; REGISTRY PULL github v24.11.00040");
        // Two statements in one query give two complete results, "TDC" each, but only one 'Z' at
        // the very end.
        ASSERT_EQ(message_types(pulled), "TDCTDCZ");
        // Message 1 is the data row of the first pull. No version was asked for okta, so the
        // double picks one and names it in the third cell.
        EXPECT_EQ(data_row_cells(pulled[1])[2], "okta v24.12.00007 installed.");
    }
    // The block above has ended the first client and the first server, so this one starts alone on
    // the same folder and knows the pulled providers only from what is stored there.
    DoubleServer second(std::nullopt, data.path());
    WireClient client(second.port());
    ASSERT_TRUE(client.log_in());
    const auto providers = client.query("SHOW PROVIDERS");
    std::vector<std::string> names;
    for (const Message& message : providers) {
        // The row description, command complete and ready messages carry no provider and are
        // skipped.
        if (message.type == 'D') {
            const auto cells = data_row_cells(message);
            names.push_back(*cells[0] + " " + *cells[1]);
        }
    }
    // github keeps the version that was asked for and okta the one chosen at the pull. aws and
    // vorlane_preview are listed without any pull in this test. The rows are compared in order, so
    // the listing has to come sorted by name.
    EXPECT_EQ(names, (std::vector<std::string>{"aws v25.01.00001", "github v24.11.00040",
                                               "okta v24.12.00007", "vorlane_preview v0.1.0"}));
}

}  // namespace
}  // namespace vorlane::double_engine::testing
