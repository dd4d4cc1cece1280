// What an exchange with the agent that failed says: the agent's error as it came, and the texts
// that do not depend on the exchange.
#include "agent/acp/start_failures.hpp"

#include <gtest/gtest.h>

namespace vorlane::agent::acp {
namespace {

using Kind = AcpError::Kind;

// A missing message and an empty one differ: nullopt is replaced by the fixed sentence, while ""
// is kept as the agent sent it. The code is passed through in both cases, 0 included.
TEST(AcpErrors, TheAgentsErrorKeepsItsCodeAndMessageOrSaysItGaveNone) {
    struct Case {
        jsonrpc::RpcError error;
        std::int64_t code;
        std::string message;
    };
    const Case cases[] = {
        {{-32000, "Authentication required", std::nullopt}, -32000, "Authentication required"},
        {{0, std::nullopt, std::nullopt}, 0, "The agent reported an error without a message."},
        {{7, "", std::nullopt}, 7, ""},
    };
    for (const auto& c : cases) {
        const auto error = AcpError::from_peer(c.error);
        EXPECT_EQ(remote_code(error), c.code);
        EXPECT_EQ(remote_message(error), c.message);
    }
}

// The name passed in opens the sentence, and an unreadable answer adds the parser's detail at its
// end. Closed yields no text at all, so a caller has to supply its own for that kind.
TEST(AcpErrors, AnUnreadableAnswerAndALinePastTheCapBlameTheAgentByName) {
    EXPECT_EQ(
        agent_exchange_error("GitHub Copilot", AcpError::of(Kind::Unreadable, "too deep")),
        core::IpcError::agent("GitHub Copilot sent an answer that could not be read: too deep"));
    EXPECT_EQ(agent_exchange_error("GitHub Copilot", AcpError::of(Kind::Oversized)),
              core::IpcError::agent(
                  "GitHub Copilot sent a message larger than 16 MiB; the connection was closed."));
    EXPECT_FALSE(agent_exchange_error("GitHub Copilot", AcpError::of(Kind::Closed)));
}

// A line feed goes before each tail line and none after the last, so an empty tail leaves the text
// unchanged.
TEST(AcpErrors, TheStandardErrorTailFollowsOnItsOwnLines) {
    EXPECT_EQ(append_stderr_tail("Stopped.", {}), "Stopped.");
    EXPECT_EQ(append_stderr_tail("Stopped.", {"a", "b"}), "Stopped.\na\nb");
}

}  // namespace
}  // namespace vorlane::agent::acp
