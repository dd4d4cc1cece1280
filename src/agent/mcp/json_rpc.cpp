/*
 * Translates between JSON-RPC lines and typed messages, without keeping any state. For input,
 * parse_line() yields an object that classify() sorts by the members it has; for output, each line
 * starts from the same envelope and ends in line_of(). Malformed input shows in the returned
 * value, as nothing or as Unrecognised.
 */
#include "agent/mcp/json_rpc.hpp"

#include <fmt/format.h>

#include "core/json_write.hpp"

namespace vorlane::agent::mcp {
namespace {

Json envelope() {
    return Json{{"jsonrpc", "2.0"}};
}

// JSON escapes line feeds inside strings, so the one appended here is what ends the message.
std::string line_of(const Json& message) {
    auto line = compact(message);
    line.push_back('\n');
    return line;
}

bool is_id(const Json& id) {
    return id.is_string() || id.is_number_integer() || id.is_number_unsigned();
}

// Lenient about the peer's fields: one that is missing or of the wrong type keeps its default, so
// a code of "x" reads as 0. Data is taken whatever its type.
RpcError read_error(const Json& error) {
    RpcError read;
    if (auto code = error.find("code"); code != error.end() && code->is_number_integer())
        read.code = code->get<std::int64_t>();
    if (auto message = error.find("message"); message != error.end() && message->is_string())
        read.message = message->get<std::string>();
    if (auto data = error.find("data"); data != error.end())
        read.data = *data;
    return read;
}

}  // namespace

std::string compact(const Json& value) {
    return core::to_compact_json(value);
}

std::string rpc_error_text(const RpcError& error) {
    auto text = fmt::format("{}: {}", error.code, error.message);
    if (error.data)
        text += fmt::format("({})", compact(*error.data));
    return text;
}

std::optional<Json> parse_line(std::string_view line) {
    // The last argument turns exceptions off, so bad input gives a discarded value instead.
    auto parsed = Json::parse(line.begin(), line.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

Incoming classify(Json message) {
    if (!message.is_object())
        return Unrecognised{std::move(message)};
    const auto id = message.find("id");
    const auto method = message.find("method");
    const bool has_id = id != message.end() && is_id(*id);
    // The method is looked at before any result, so a message with an id, a method and a result
    // counts as a request.
    if (method != message.end() && method->is_string()) {
        // Copied rather than moved, because the whole message may still be returned as
        // Unrecognised below.
        Json params = message.contains("params") ? message["params"] : Json();
        if (has_id)
            return Request{*id, method->get<std::string>(), std::move(params)};
        // An id that is present but unusable, such as null or 1.5, makes the message neither a
        // request nor a notification.
        if (id == message.end())
            return Notification{method->get<std::string>(), std::move(params)};
        return Unrecognised{std::move(message)};
    }
    if (has_id) {
        // A result wins over an error when both are present, and a null result is still a result.
        if (auto result = message.find("result"); result != message.end())
            return Response{*id, Json(std::move(*result))};
        if (auto error = message.find("error"); error != message.end() && error->is_object())
            return Response{*id, read_error(*error)};
    }
    return Unrecognised{std::move(message)};
}

std::string request_line(std::uint64_t id, std::string_view method, const Json* params) {
    auto message = envelope();
    message["id"] = id;
    message["method"] = method;
    // A null pointer leaves the member out, whereas a pointer to a JSON null writes it as null.
    if (params)
        message["params"] = *params;
    return line_of(message);
}

std::string notification_line(std::string_view method, const Json* params) {
    auto message = envelope();
    message["method"] = method;
    if (params)
        message["params"] = *params;
    return line_of(message);
}

std::string result_line(const Json& id, const Json& result) {
    auto message = envelope();
    message["id"] = id;
    message["result"] = result;
    return line_of(message);
}

std::string error_line(const Json& id, const RpcError& error) {
    auto message = envelope();
    message["id"] = id;
    Json body{{"code", error.code}, {"message", error.message}};
    if (error.data)
        body["data"] = *error.data;
    message["error"] = std::move(body);
    return line_of(message);
}

}  // namespace vorlane::agent::mcp
