/*
 * Turns messages into single lines and lines back into messages, keeping no state between calls.
 * The outgoing builders each assemble a JSON object and pass it to one serializer, which adds the
 * line feed. An incoming line is trimmed, parsed and then sorted by its members: a string method
 * makes it a request or a notification, otherwise a usable id makes it a reply, and what is left
 * is skipped. Malformed input is thus reported as a skipped line and not as an exception.
 */
#include "agent/acp/acp_wire.hpp"

#include "agent/acp/delegate_texts.hpp"
#include "core/white_space.hpp"

#include <limits>

namespace vorlane::agent::acp {

namespace {

using nlohmann::json;

std::string_view trimmed(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return core::trim_white_space(line);
}

// The id of a reply: a JSON integer from 0 to 2^64-1.
std::optional<std::uint64_t> reply_id(const json& id) {
    if (id.is_number_unsigned())
        return id.get<std::uint64_t>();
    // Covers a non-negative value stored as signed. -1, 1.0 and "1" all give no id.
    if (id.is_number_integer() && id.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(id.get<std::int64_t>());
    return std::nullopt;
}

// Starts from the defaults and replaces each one only when its member is usable, so an error of
// any shape still gives a failure.
AcpError remote_error(const json& error) {
    std::int64_t code = 0;
    std::string message(texts::kErrorWithoutMessage);
    if (error.is_object()) {
        auto found = error.find("code");
        if (found != error.end()) {
            // is_number_integer is also true for unsigned values, so those are excluded here and
            // range-checked below: -32601 is taken as it is, while 9223372036854775808, one past
            // the signed maximum, leaves the code at 0.
            if (found->is_number_integer() && !found->is_number_unsigned())
                code = found->get<std::int64_t>();
            else if (found->is_number_unsigned() &&
                     found->get<std::uint64_t>() <=
                         static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                code = static_cast<std::int64_t>(found->get<std::uint64_t>());
        }
        auto text = error.find("message");
        if (text != error.end() && text->is_string())
            message = text->get<std::string>();
    }
    return AcpError::remote(code, std::move(message));
}

}  // namespace

std::string to_line(const json& message) {
    // The replace handler matters because the default one throws on invalid UTF-8. Line feeds
    // inside strings are escaped by the dump, so the one appended next is the only one in the
    // line.
    auto line = message.dump(-1, ' ', false, json::error_handler_t::replace);
    line += '\n';
    return line;
}

std::string request_line(std::uint64_t id, std::string_view method, const json& params) {
    return to_line(json{{"id", id}, {"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

std::string notification_line(std::string_view method, const json& params) {
    return to_line(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

std::string reply_line(const json& id, const AcpReply& reply) {
    if (const auto* result = std::get_if<AcpReply::Result>(&reply.outcome))
        return to_line(json{{"id", id}, {"jsonrpc", "2.0"}, {"result", result->value}});
    const auto& error = std::get<AcpReply::Error>(reply.outcome);
    return to_line(json{{"error", {{"code", error.code}, {"message", error.message}}},
                        {"id", id},
                        {"jsonrpc", "2.0"}});
}

IncomingLine read_line(std::string_view line) {
    line = trimmed(line);
    if (line.empty())
        return SkippedLine{};
    json message = json::parse(line, nullptr, false);
    // With exceptions off, a parse failure gives a discarded value, which is not an object either,
    // so this one check covers both cases.
    if (!message.is_object())
        return SkippedLine{};

    // Stays null when the member is absent, so a missing id and an explicit null are treated alike
    // below.
    json id;
    if (auto found = message.find("id"); found != message.end())
        id = std::move(*found);
    auto method = message.find("method");
    // Tested before the reply case: a line with both a method and the id 7 is a request, not the
    // reply to request 7.
    if (method != message.end() && method->is_string()) {
        json params;
        if (auto found = message.find("params"); found != message.end())
            params = std::move(*found);
        if (id.is_null())
            return AgentMessage(AgentNotification{method->get<std::string>(), std::move(params)});
        return AgentMessage(
            AgentRequest{std::move(id), method->get<std::string>(), std::move(params)});
    }

    auto number = reply_id(id);
    if (!number)
        return SkippedLine{};
    ReplyLine reply{*number, nullptr, std::nullopt};
    // An error takes precedence: when a result is present too, it is ignored and stays null.
    if (auto error = message.find("error"); error != message.end()) {
        reply.error = remote_error(*error);
    } else if (auto result = message.find("result"); result != message.end()) {
        reply.result = std::move(*result);
    }
    return reply;
}

}  // namespace vorlane::agent::acp
