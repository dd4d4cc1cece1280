/*
 * Turns a failure met while an agent session starts into an Agent error. agent_start_error() is
 * the full chain, built from agent_exchange_error() and not_signed_in_error(), which return
 * nothing for failures they do not cover, so a caller can supply its own text. A time-out is built
 * without an AcpError, from the action and the limit.
 */
#include "agent/acp/start_failures.hpp"

#include "agent/acp/acp_connection.hpp"
#include "agent/acp/delegate_texts.hpp"

#include <fmt/format.h>

namespace vorlane::agent::acp {

namespace texts = delegate::texts;

namespace {

// The JSON-RPC error code with which an agent says that nobody is signed in.
constexpr std::int64_t kNotSignedInCode = -32000;

}  // namespace

std::string append_stderr_tail(std::string message, const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        message += '\n';
        message += line;
    }
    return message;
}

core::IpcError agent_timeout_error(std::string_view agent_name, std::string_view action,
                                   std::chrono::seconds limit, const AcpConnection& connection) {
    // The action "answer" and a limit of 30s give "did not answer within 30 seconds." after the
    // name, then the stderr lines.
    return core::IpcError::agent(append_stderr_tail(
        fmt::format(texts::kDidNotAnswerInTime, agent_name, action, limit.count()),
        connection.stderr_lines(kQuotedStderrLines)));
}

std::optional<core::IpcError> agent_exchange_error(std::string_view agent_name,
                                                   const AcpError& error) {
    if (error.kind == AcpError::Kind::Unreadable)
        return core::IpcError::agent(
            fmt::format(texts::kUnreadableAnswer, agent_name, error.detail));
    if (error.kind == AcpError::Kind::Oversized)
        return core::IpcError::agent(fmt::format(texts::kLineTooLong, agent_name));
    return std::nullopt;
}

std::optional<core::IpcError> not_signed_in_error(std::string_view agent_name,
                                                  std::string_view sign_in_hint,
                                                  const AcpError& error) {
    // The kind is tested first, so remote_code() is asked only about an error of kind Remote.
    if (error.kind != AcpError::Kind::Remote || remote_code(error) != kNotSignedInCode)
        return std::nullopt;
    return core::IpcError::agent(fmt::format(texts::kNotSignedIn, agent_name, sign_in_hint));
}

core::IpcError agent_start_error(std::string_view agent_name, std::string_view sign_in_hint,
                                 const AcpError& error, const AcpConnection& connection) {
    if (auto exchange = agent_exchange_error(agent_name, error))
        return std::move(*exchange);
    // Unreadable and Oversized have already returned. No message of the agent's own is used here,
    // so its stderr lines serve as the explanation.
    if (error.kind != AcpError::Kind::Remote)
        return core::IpcError::agent(
            append_stderr_tail(fmt::format(texts::kStoppedWhileStarting, agent_name),
                               connection.stderr_lines(kQuotedStderrLines)));
    // Must precede the general case, which would report -32000 as a failed session start and lose
    // the sign-in hint.
    if (auto not_signed_in = not_signed_in_error(agent_name, sign_in_hint, error))
        return std::move(*not_signed_in);
    return core::IpcError::agent(
        fmt::format(texts::kCouldNotStartSession, agent_name, remote_message(error)));
}

}  // namespace vorlane::agent::acp
