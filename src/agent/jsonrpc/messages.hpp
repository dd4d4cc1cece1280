#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

// JSON-RPC 2.0 as the engine's MCP server and the delegated agent speak it over standard streams:
// one JSON object per line. These are the messages as the reader hands them on.
namespace vorlane::agent::jsonrpc {

using Json = nlohmann::json;

// Error codes of JSON-RPC 2.0 that this program sends.
inline constexpr std::int64_t kParseError = -32700;
inline constexpr std::int64_t kMethodNotFound = -32601;
inline constexpr std::int64_t kInternalError = -32603;

// An error answer. What the peer sends is kept as it came: `code` is 0 when the peer's is no
// integer that fits, `message` absent when the peer's is no string.
struct RpcError {
    std::int64_t code = 0;
    std::optional<std::string> message;
    std::optional<Json> data;

    friend bool operator==(const RpcError&, const RpcError&) = default;
};

// The answer to one request: its result, or an error.
using Outcome = std::variant<Json, RpcError>;

// A request of the peer, which waits for one answer under `id` (as it came, never null).
struct Request {
    Json id;
    std::string method;
    Json params;  // null when the message had none
};

// A message of the peer that wants no answer.
struct Notification {
    std::string method;
    Json params;  // null when the message had none
};

// The peer's answer to a request; `id` as it came (null when the message had none).
struct Response {
    Json id;
    Outcome outcome;
};

// A line that cannot be read as a message: not JSON, nested too deep, or no JSON object. What
// could still be found in it without reading it whole is kept.
struct Unreadable {
    std::string description;      // the reader's own words, for the failure it causes
    std::optional<Json> id;       // the top-level "id", when it is a number or a string
    bool names_a_method = false;  // it has a top-level "method": a request, not an answer
};

using Message = std::variant<Request, Notification, Response, Unreadable>;

// The request number a response's id stands for, when it can be one of ours: an integer from 0 to
// 2^64-1.
std::optional<std::uint64_t> request_number(const Json& id);

}  // namespace vorlane::agent::jsonrpc
