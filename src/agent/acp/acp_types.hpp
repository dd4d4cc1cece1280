#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <variant>

namespace vorlane::agent::acp {

// A request of the agent: it waits for our reply under `id`.
struct AgentRequest {
    nlohmann::json id;  // as received; never null
    std::string method;
    nlohmann::json params;  // null when the message had none
};

// A notification of the agent: no reply.
struct AgentNotification {
    std::string method;
    nlohmann::json params;
};

// One message of the agent that is not a reply, in the order the reader queued it.
using AgentMessage = std::variant<AgentRequest, AgentNotification>;

// Why an exchange with the agent failed.
struct AcpError {
    enum class Kind { Closed, Remote };
    Kind kind = Kind::Closed;
    std::int64_t code = 0;  // Remote: the agent's error code
    std::string message;    // Remote: the agent's own text

    static AcpError closed() { return {}; }
    static AcpError remote(std::int64_t code, std::string message) {
        return {Kind::Remote, code, std::move(message)};
    }
    friend bool operator==(const AcpError&, const AcpError&) = default;
};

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
