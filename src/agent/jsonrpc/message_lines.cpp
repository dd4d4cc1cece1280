/*
 * Builds each message as a Json object and turns it into text through compact, so that outgoing
 * lines share one format. Params and error data are added only when present, and line_of ends the
 * line.
 */
#include "agent/jsonrpc/message_lines.hpp"

#include <fmt/format.h>

#include "core/json_write.hpp"

namespace vorlane::agent::jsonrpc {
namespace {

std::string line_of(const Json& message) {
    // JSON escapes line feeds inside strings, so the one added here is the only one and the peer
    // can split on it.
    auto line = compact(message);
    line.push_back('\n');
    return line;
}

Json with_method(std::string_view method, const std::optional<Json>& params) {
    Json message{{"jsonrpc", "2.0"}, {"method", method}};
    if (params)
        message["params"] = *params;
    return message;
}

}  // namespace

std::string compact(const Json& value) {
    return core::to_compact_json(value);
}

std::string request_line(std::uint64_t id, std::string_view method,
                         const std::optional<Json>& params) {
    auto message = with_method(method, params);
    message["id"] = id;
    return line_of(message);
}

std::string notification_line(std::string_view method, const std::optional<Json>& params) {
    return line_of(with_method(method, params));
}

std::string answer_line(const Json& id, const Outcome& outcome) {
    Json message{{"jsonrpc", "2.0"}, {"id", id}};
    // A null result still takes this branch and is written as null, so the answer keeps its result
    // member.
    if (const auto* result = std::get_if<Json>(&outcome)) {
        message["result"] = *result;
        return line_of(message);
    }
    message["error"] = error_object(std::get<RpcError>(outcome));
    return line_of(message);
}

Json error_object(const RpcError& error) {
    Json body{{"code", error.code}, {"message", error.message.value_or("")}};
    if (error.data)
        body["data"] = *error.data;
    return body;
}

std::string error_summary(const RpcError& error) {
    // Code -32601, message "no" and data [1] give -32601: no([1]).
    auto text = fmt::format("{}: {}", error.code, error.message.value_or(""));
    if (error.data)
        text += fmt::format("({})", compact(*error.data));
    return text;
}

}  // namespace vorlane::agent::jsonrpc
