#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

// JSON-RPC 2.0 as MCP speaks it over standard streams: one compact JSON object per line. Nothing
// here does I/O; the client feeds it lines and sends what it writes.
namespace vorlane::agent::mcp {

using Json = nlohmann::json;

// An error answer of either side.
struct RpcError {
    std::int64_t code = 0;
    std::string message;
    std::optional<Json> data;

    friend bool operator==(const RpcError&, const RpcError&) = default;
};

// JSON-RPC's "method not found".
inline constexpr std::int64_t kMethodNotFound = -32601;

// "{code}: {message}", followed by "({data})" as compact JSON when the error carries data.
std::string rpc_error_text(const RpcError& error);

// An answer to one of our requests.
struct Response {
    Json id;
    std::variant<Json, RpcError> outcome;  // the result, or the error
};

// A request of the peer, which expects one answer under its id.
struct Request {
    Json id;
    std::string method;
    Json params;  // null when the request had none
};

struct Notification {
    std::string method;
    Json params;
};

// A line that is JSON but none of the three message kinds.
struct Unrecognised {
    Json message;
};

using Incoming = std::variant<Response, Request, Notification, Unrecognised>;

// The kind of one parsed message. A line that is not JSON at all is left to the caller.
Incoming classify(Json message);

// Parses one line; nothing when it is not a JSON object.
std::optional<Json> parse_line(std::string_view line);

// The lines we write, each ending in a line feed. Absent params are left out.
std::string request_line(std::uint64_t id, std::string_view method, const Json* params);
std::string notification_line(std::string_view method, const Json* params);
std::string result_line(const Json& id, const Json& result);
std::string error_line(const Json& id, const RpcError& error);

// Compact JSON, object keys in byte order, never throwing on invalid UTF-8.
std::string compact(const Json& value);

}  // namespace vorlane::agent::mcp
