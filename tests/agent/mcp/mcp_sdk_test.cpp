// The MCP client against a server built on the official TypeScript SDK, so the client is checked
// against an implementation nobody here wrote.
#include <gtest/gtest.h>

#include "../support/background.hpp"
#include "agent/mcp/client.hpp"
#include "agent/mcp/tool_requests.hpp"
#include "agent/runtime/engine_requests.hpp"
#include "agent/runtime/engine_session.hpp"
#include "platform/child_process.hpp"

namespace vorlane::agent::mcp {
namespace {

// The macro has to expand to a string literal, since it is joined to the literal next to it at
// compile time.
const std::filesystem::path kSdkDouble = VORLANE_SOURCE_DIR "/tests/doubles/mcp_sdk";

class McpSdkTest : public ::testing::Test {
  protected:
    // A failed ASSERT here ends the set-up, and googletest then skips the test body, so the body
    // may use the client without checking it.
    void SetUp() override {
        platform::ignore_sigpipe();
        // Checked before the server starts, so that missing packages give this hint and not an
        // unexplained handshake failure.
        ASSERT_TRUE(std::filesystem::exists(kSdkDouble / "node_modules"))
            << "run scripts/setup to install the SDK double's packages";
        platform::ChildSpec spec;
        // env looks node up in PATH, so no fixed place for it is assumed.
        spec.command = {"/usr/bin/env", {"node", (kSdkDouble / "server.mjs").string()}, {}};
        spec.input = platform::Stdio::Pipe;
        spec.output = platform::Stdio::Pipe;
        auto child = platform::spawn_child(spec);
        ASSERT_TRUE(child);
        server.emplace(std::move(*child));
        // The ends cross over: what the server writes is what the client reads. Both are taken out
        // of the child, which stays in the fixture as long as the client does.
        client = std::make_unique<McpClient>(runtime.executor(), server->take_output(),
                                             server->take_input(),
                                             runtime::engine_request_handler(approvals));
    }

    // Members are destroyed in reverse order: the client goes first, while the server process, the
    // approvals and the runtime it works on still exist.
    async::Runtime runtime{4, 1};
    std::shared_ptr<runtime::ApprovalState> approvals = std::make_shared<runtime::ApprovalState>();
    std::optional<platform::ChildProcess> server;
    std::unique_ptr<McpClient> client;
};

// The steps share one connection and build on each other; initialize has to come first.
TEST_F(McpSdkTest, HandshakePagingACallAndAnElicitation) {
    auto init = testing::run(runtime, client->initialize(runtime::client_initialize_params()));
    ASSERT_TRUE(init) << handshake_failure_text(init.error());
    EXPECT_EQ((*init)["protocolVersion"], "2025-11-25");
    EXPECT_EQ((*init)["instructions"], "Built on the official SDK.");

    auto tools = testing::run(runtime, list_tools(*client));
    ASSERT_TRUE(tools) << failure_text(tools.error());
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(tools->size(), 3u);
    EXPECT_EQ((*tools)[0]["name"], "echo");
    EXPECT_EQ((*tools)[2]["annotations"]["destructiveHint"], true);

    auto echoed = testing::run(runtime, call_tool(*client, "echo", Json{{"text", "hello"}}));
    ASSERT_TRUE(echoed) << failure_text(echoed.error());
    EXPECT_EQ((*echoed)["content"][0]["text"], "hello");

    std::vector<ApprovalRequest> shown;
    approvals->set_event_sink([&](ApprovalRequest request) {
        // Recorded before the answering thread starts. The call can't finish without that answer,
        // so the question is in the list by the time the test looks.
        shown.push_back(request);
        // The state goes with the thread, which may outlive the test's fixture.
        std::thread([approvals = approvals, id = request.id] {
            approvals->resolve_approval(id, runtime::ApprovalDecision::Accept);
        }).detach();
    });
    // Returns only after the question has gone to the sink and the thread's decision has gone
    // back. The server's text "action: accept" shows that the decision reached it.
    auto confirmed = testing::run(runtime, call_tool(*client, "confirm", Json{{"question", "q"}}));
    ASSERT_TRUE(confirmed) << failure_text(confirmed.error());
    EXPECT_EQ((*confirmed)["content"][0]["text"], "action: accept");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].tool, "confirm");
    EXPECT_EQ(shown[0].query_class, "check");
    EXPECT_EQ(shown[0].sql, "q");

    // The server answers this request with an error. It has to come out as a Remote failure, told
    // apart from a broken connection, and the client must still have been working to receive it.
    auto unknown = testing::run(runtime, client->request("resources/list", Json::object()));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, McpFailure::Kind::Remote);
}

}  // namespace
}  // namespace vorlane::agent::mcp
