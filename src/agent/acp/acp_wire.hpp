#pragma once

// The Agent Client Protocol's lines, without any I/O: JSON-RPC 2.0 objects, one compact object per
// line, members in byte order of their keys.

#include "agent/acp/acp_types.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vorlane::agent::acp {

// {"id":n,"jsonrpc":"2.0","method":m,"params":p} and a line feed.
std::string request_line(std::uint64_t id, std::string_view method, const nlohmann::json& params);

// {"jsonrpc":"2.0","method":m,"params":p} and a line feed.
std::string notification_line(std::string_view method, const nlohmann::json& params);

// {"id":i,"jsonrpc":"2.0","result":v} or {"error":{"code":c,"message":t},"id":i,"jsonrpc":"2.0"}
// and a line feed; `id` exactly as the agent's request carried it.
std::string reply_line(const nlohmann::json& id, const AcpReply& reply);

// Any message as one compact line; text that is not valid UTF-8 is written with U+FFFD.
std::string to_line(const nlohmann::json& message);

// A line the reader ignores: blank, not JSON, not an object, or a reply nobody can match.
struct SkippedLine {};

// A reply of the agent to our request `id`: the result value (null when absent) or Remote.
struct ReplyLine {
    std::uint64_t id = 0;
    nlohmann::json result;
    std::optional<AcpError> error;
};

using IncomingLine = std::variant<SkippedLine, AgentMessage, ReplyLine>;

// What one line of the agent holds. `line` comes without its line feed; one carriage return at
// its end and white space around it are dropped here.
IncomingLine read_line(std::string_view line);

}  // namespace vorlane::agent::acp
