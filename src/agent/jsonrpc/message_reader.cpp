/*
 * Turns one line of text into a typed message: the text is repaired if needed and parsed strictly,
 * then the object's members decide its type. When parsing fails, the text itself is searched for
 * an id and a method, so that the connection can still answer the peer or fail the right waiter.
 */
#include "agent/jsonrpc/message_reader.hpp"

#include <limits>

#include "core/json_message_text.hpp"
#include "core/json_read.hpp"
#include "core/white_space.hpp"

namespace vorlane::agent::jsonrpc {
namespace {

constexpr std::string_view kNotAnObject = "the message is not a JSON object";

// The error answer as the peer wrote it, or a bare error when it wrote no object.
RpcError peer_error(const Json& error) {
    RpcError read;
    if (!error.is_object())
        return read;
    if (auto code = error.find("code"); code != error.end()) {
        // is_number_integer is also true for unsigned values, so these are split off and
        // range-checked: 9223372036854775808, one past the int64 maximum, leaves code at 0.
        if (code->is_number_integer() && !code->is_number_unsigned())
            read.code = code->get<std::int64_t>();
        else if (code->is_number_unsigned() &&
                 code->get<std::uint64_t>() <=
                     static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            read.code = static_cast<std::int64_t>(code->get<std::uint64_t>());
    }
    if (auto message = error.find("message"); message != error.end() && message->is_string())
        read.message = message->get<std::string>();
    if (auto data = error.find("data"); data != error.end())
        read.data = std::move(*data);
    return read;
}

// Moving the value out leaves message changed, so each key is to be read once.
Json member_or_null(Json& message, const char* key) {
    auto found = message.find(key);
    return found == message.end() ? Json() : std::move(*found);
}

Unreadable unreadable(std::string_view text, std::string description) {
    Unreadable line{std::move(description), std::nullopt, false};
    if (auto id = core::find_message_id(text))
        line.id = Json::parse(*id, nullptr, false);
    line.names_a_method = core::find_top_level_member(text, "method").has_value();
    return line;
}

}  // namespace

std::optional<std::uint64_t> request_number(const Json& id) {
    if (id.is_number_unsigned())
        return id.get<std::uint64_t>();
    // nlohmann's own parser stores non-negative integers as unsigned; this branch serves ids built
    // from signed values. The string "7" and the number 7.0 match neither.
    if (id.is_number_integer() && id.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(id.get<std::int64_t>());
    return std::nullopt;
}

Message read_message(std::string_view line) {
    const auto trimmed = core::trim_white_space(line);
    // Most lines need no repair and are read where they are.
    const bool needs_repair = !core::is_readable_json_text(trimmed);
    // Kept in this scope because text may view it until the function returns.
    const std::string repaired = needs_repair ? core::readable_json_text(trimmed) : std::string();
    const std::string_view text = needs_repair ? std::string_view(repaired) : trimmed;
    auto parsed = core::parse_json_strict(text, core::refuse_no_duplicate);
    if (!parsed)
        return unreadable(text, std::move(parsed).error());
    Json& message = *parsed;
    // Valid JSON such as [1,2] ends here without an id, and the connection's refuse then drops it
    // without an answer.
    if (!message.is_object())
        return Unreadable{std::string(kNotAnObject), std::nullopt, false};

    Json id = member_or_null(message, "id");
    auto method = message.find("method");
    if (method != message.end() && method->is_string()) {
        auto name = std::move(method->get_ref<std::string&>());
        auto params = member_or_null(message, "params");
        if (id.is_null())
            return Notification{std::move(name), std::move(params)};
        return Request{std::move(id), std::move(name), std::move(params)};
    }
    // Reached also when method is no string: {"id":3,"method":5} becomes a Response with a null
    // result. An error member wins over a result.
    if (auto error = message.find("error"); error != message.end())
        return Response{std::move(id), peer_error(*error)};
    return Response{std::move(id), member_or_null(message, "result")};
}

}  // namespace vorlane::agent::jsonrpc
