#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <variant>

#include "agent/jsonrpc/connection.hpp"
#include "agent/jsonrpc/failure.hpp"

namespace vorlane::agent::acp {

// The Agent Client Protocol version this client speaks.
inline constexpr std::uint64_t kProtocolVersion = 1;

// A request of the agent: it waits for our reply under `id` (as received; never null).
using AgentRequest = jsonrpc::Request;
// A notification of the agent: no reply.
using AgentNotification = jsonrpc::Notification;
// One message of the agent that is not a reply, in the order the reader queued it.
using AgentMessage = jsonrpc::PeerMessage;

// Why an exchange with the agent failed: Closed (the connection has ended: the agent's output
// ended or was not valid UTF-8, a write failed, or it was released), Remote (the agent answered
// with an error: `remote`, its code and message apart), Unreadable (its answer could not be read:
// `detail` says why), or Oversized (it sent a line past the cap, and the connection was closed).
using AcpError = jsonrpc::Failure;

// The code of the agent's error; 0 when it gave none that fits.
std::int64_t remote_code(const AcpError& error);
// The message of the agent's error, or "The agent reported an error without a message." when it
// gave none (an empty message stays empty).
std::string remote_message(const AcpError& error);

// What we answer to one request of the agent.
struct AcpReply {
    struct Result {
        nlohmann::json value;
    };
    struct Error {
        std::int64_t code = 0;
        std::string message;  // our own fixed text
    };
    std::variant<Result, Error> outcome;
};

}  // namespace vorlane::agent::acp
