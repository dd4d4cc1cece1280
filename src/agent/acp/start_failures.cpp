#include "agent/acp/start_failures.hpp"

#include "agent/acp/acp_connection.hpp"
#include "agent/acp/delegate_texts.hpp"

#include <fmt/format.h>

namespace vorlane::agent::acp {

std::string append_stderr_tail(std::string message, const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        message += '\n';
        message += line;
    }
    return message;
}

core::IpcError agent_timeout_error(std::string_view agent_name, std::string_view action,
                                   std::chrono::seconds limit, const AcpConnection& connection) {
    return core::IpcError::agent(append_stderr_tail(
        fmt::format(fmt::runtime(texts::kDidNotAnswerInTime), agent_name, action, limit.count()),
        connection.stderr_lines(kQuotedStderrLines)));
}

core::IpcError agent_start_error(std::string_view agent_name, std::string_view sign_in_hint,
                                 const AcpError& error, const AcpConnection& connection) {
    if (error.kind == AcpError::Kind::Closed)
        return core::IpcError::agent(
            append_stderr_tail(fmt::format(fmt::runtime(texts::kStoppedWhileStarting), agent_name),
                               connection.stderr_lines(kQuotedStderrLines)));
    if (error.code == kNotSignedInCode)
        return core::IpcError::agent(
            fmt::format(fmt::runtime(texts::kNotSignedIn), agent_name, sign_in_hint));
    return core::IpcError::agent(
        fmt::format(fmt::runtime(texts::kCouldNotStartSession), agent_name, error.message));
}

}  // namespace vorlane::agent::acp
