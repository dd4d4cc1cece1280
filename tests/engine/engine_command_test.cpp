/*
 * Pins the exact command lines given to the engine in its server and MCP modes, and the text form
 * of durations used in messages. Argument order is part of each expectation.
 */
#include "engine/engine_command.hpp"

#include "engine/engine_status.hpp"
#include "engine/seconds_text.hpp"

#include <gtest/gtest.h>

namespace vorlane::engine {
namespace {

using Args = std::vector<std::string>;

TEST(ServerArguments, EndWithDebugOrTheEnvironmentFile) {
    EXPECT_EQ(server_arguments(5433, "/data", std::nullopt),
              (Args{"srv", "--pgsrv.address", "127.0.0.1", "--pgsrv.port", "5433", "--approot",
                    "/data", "--pgsrv.debug.enable"}));
    // The environment file adds a pair at the very end, after the debug switch.
    EXPECT_EQ(server_arguments(1, "/d", "/e.env"),
              (Args{"srv", "--pgsrv.address", "127.0.0.1", "--pgsrv.port", "1", "--approot", "/d",
                    "--pgsrv.debug.enable", "--env.file", "/e.env"}));
}

TEST(McpArguments, ExactCommandLineAndConfiguration) {
    const std::string safe_config =
        R"({"server":{"audit":{"file":{"dir":"/roam/audit"},"format":"jsonl"},"mode":"safe",)"
        R"("request_timeout":"5m","transport":"stdio"}})";
    EXPECT_EQ(mcp_arguments("/data", std::nullopt, "safe", "/roam/audit"),
              (Args{"mcp", "--mcp.server.type=stdio", "--approot", "/data", "--mcp.config",
                    safe_config}));
    // The folder is /a b\c"d once C++ has read the literal. JSON escapes its backslash and quote
    // again but leaves the space. The environment pair goes before --mcp.config, so the
    // configuration moves from index 5 to 7.
    const auto with_env = mcp_arguments("/data", "/x.env", "full_access", "/a b\\c\"d");
    ASSERT_EQ(with_env.size(), 8u);
    EXPECT_EQ(with_env[4], "--env.file");
    EXPECT_EQ(with_env[5], "/x.env");
    EXPECT_EQ(with_env[7], R"({"server":{"audit":{"file":{"dir":"/a b\\c\"d"},"format":"jsonl"},)"
                           R"("mode":"full_access","request_timeout":"5m","transport":"stdio"}})");
}

TEST(SecondsText, WholeAndFractional) {
    EXPECT_EQ(seconds_text(std::chrono::seconds(15)), "15");
    // Trailing zeros are dropped: 300 ms is 0.3, not 0.300.
    EXPECT_EQ(seconds_text(std::chrono::milliseconds(300)), "0.3");
    EXPECT_EQ(seconds_text(std::chrono::milliseconds(1250)), "1.25");
}

}  // namespace
}  // namespace vorlane::engine
