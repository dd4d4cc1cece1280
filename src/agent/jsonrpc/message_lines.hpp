#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agent/jsonrpc/messages.hpp"

namespace vorlane::agent::jsonrpc {

// The lines this program writes: one compact JSON object each, members in byte order of their
// keys at every level, text that is not valid UTF-8 written with U+FFFD, and a line feed. Absent
// params are left out.

// {"id":n,"jsonrpc":"2.0","method":m,"params":p}
std::string request_line(std::uint64_t id, std::string_view method,
                         const std::optional<Json>& params);

// {"jsonrpc":"2.0","method":m,"params":p}
std::string notification_line(std::string_view method, const std::optional<Json>& params);

// {"id":i,"jsonrpc":"2.0","result":v} or {"error":{"code":c,"data":d,"message":t},"id":i,...}
// with `id` exactly as the peer's request carried it; "data" only when there is some, and
// "message" empty when the error has none.
std::string answer_line(const Json& id, const Outcome& outcome);

// {"code":c,"data":d,"message":t}: an error as answers carry it, "data" only when there is some.
Json error_object(const RpcError& error);

// "{code}: {message}", followed by "({data})" as compact JSON when the error carries data.
std::string error_summary(const RpcError& error);

// Compact JSON, object keys in byte order, never throwing on invalid UTF-8.
std::string compact(const Json& value);

}  // namespace vorlane::agent::jsonrpc
