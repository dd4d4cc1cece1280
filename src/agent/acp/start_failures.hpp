#pragma once

#include "agent/acp/acp_types.hpp"
#include "core/ipc_error.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::agent::acp {

class AcpConnection;

// How many of the agent's standard-error lines a failure message quotes.
inline constexpr std::size_t kQuotedStderrLines = 12;

// `message` alone when `lines` is empty, else `message`, a line feed and the lines joined by line
// feeds.
std::string append_stderr_tail(std::string message, const std::vector<std::string>& lines);

// Agent "{name} did not {action} within {seconds} seconds." and the agent's last standard-error
// lines.
core::IpcError agent_timeout_error(std::string_view agent_name, std::string_view action,
                                   std::chrono::seconds limit, const AcpConnection& connection);

// Agent: stopped while starting (Closed, with the standard-error lines), not signed in (Remote
// -32000, with the sign-in hint), could not start a session (any other Remote, its message), or
// as agent_exchange_error says.
core::IpcError agent_start_error(std::string_view agent_name, std::string_view sign_in_hint,
                                 const AcpError& error, const AcpConnection& connection);

// The Agent error of an answer that could not be read ("{} sent an answer that could not be read:
// {}") or of a line past the cap ("{} sent a message larger than 16 MiB; the connection was
// closed."); nothing for the other kinds, whose texts depend on the exchange.
std::optional<core::IpcError> agent_exchange_error(std::string_view agent_name,
                                                   const AcpError& error);

// Agent "{name} is not signed in. {hint}" when the agent answered with the error code by which it
// says that nobody is signed in (-32000); nothing for any other failure.
std::optional<core::IpcError> not_signed_in_error(std::string_view agent_name,
                                                  std::string_view sign_in_hint,
                                                  const AcpError& error);

}  // namespace vorlane::agent::acp
