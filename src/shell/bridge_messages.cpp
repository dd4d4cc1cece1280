/*
 * Translates between the JSON texts exchanged with the page and the typed messages of the shell.
 * Incoming text is first made readable, then parsed strictly, then sorted by its kind; each
 * failure carries the id where one was found, so that it can still be answered. Outgoing messages
 * are put together by joining strings, which relies on the callers passing finished JSON for ids,
 * values and payloads.
 */
#include "shell/bridge_messages.hpp"

#include <fmt/format.h>

#include "core/json_message_text.hpp"
#include "core/json_read.hpp"
#include "shell/shell_texts.hpp"

namespace vorlane::shell {
namespace {

using nlohmann::json;

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// An indent of -1 keeps the text on one line. The replace handler writes U+FFFD for invalid UTF-8,
// where the default handler would throw.
std::string compact(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The message's id when it is a number or a string; anything else cannot be answered.
std::optional<MessageId> message_id(const json& message) {
    auto it = message.find("id");
    if (it == message.end() || !(it->is_number() || it->is_string()))
        return std::nullopt;
    return compact(*it);
}

std::string quoted(std::string_view text) {
    return compact(json(std::string(text)));
}

}  // namespace

Result<PageMessage, BadPageMessage> parse_page_message(std::string_view text) {
    const std::string readable = core::readable_json_text(text);
    // A key given twice keeps its last value, as the page's own JSON reader would.
    auto parsed = core::parse_json_strict(readable, core::refuse_no_duplicate);
    // With no parsed document to look in, the id is searched for in the raw text, so the page can
    // still learn that its call failed.
    if (!parsed)
        return fail(BadPageMessage{core::find_message_id(readable),
                                   fmt::format(texts::kMessageUnreadable, parsed.error())});
    json& message = *parsed;
    if (!message.is_object())
        return fail(BadPageMessage{std::nullopt, texts::kMessageNotAnObject});
    auto id = message_id(message);
    auto kind = message.find("kind");
    if (kind == message.end() || !kind->is_string())
        return fail(BadPageMessage{id, texts::kMessageHasNoKind});
    const auto& name = kind->get_ref<const std::string&>();
    // Handled before the id check because a close request gets no reply and so needs no id.
    if (name == "closeWindow")
        return PageMessage{CloseWindowMessage{}};
    if (!id)
        return fail(BadPageMessage{std::nullopt, texts::kMessageHasNoId});
    if (name == "appVersion")
        return PageMessage{AppVersionMessage{std::move(*id)}};
    if (name != "invoke")
        return fail(BadPageMessage{id, fmt::format(texts::kUnknownMessageKind, name)});
    auto command = message.find("command");
    if (command == message.end() || !command->is_string())
        return fail(BadPageMessage{id, texts::kCallNamesNoCommand});
    auto args = message.find("args");
    // Absent args become an empty object; args that are present go on as they are, even when null
    // or a list.
    json payload = args == message.end() ? json::object() : std::move(*args);
    return PageMessage{InvokeMessage{std::move(*id), std::move(command->get_ref<std::string&>()),
                                     channel_references_to_text(std::move(payload))}};
}

// Looks at the top level only. {"onRow":{"__channel":7}} becomes {"onRow":"__CHANNEL__:7"}, while
// an object with a second member, a negative number or a fraction such as 7.5 stays unchanged.
json channel_references_to_text(json args) {
    if (!args.is_object())
        return args;
    for (auto& [key, value] : args.items()) {
        if (!value.is_object() || value.size() != 1)
            continue;
        auto channel = value.find("__channel");
        if (channel == value.end() || !channel->is_number_integer())
            continue;
        // The unsigned test comes first because a value above the int64 range would turn negative
        // in the signed read. The text is complete before the assignment destroys the object that
        // channel points into.
        if (channel->is_number_unsigned() || channel->get<std::int64_t>() >= 0)
            value = std::string(kChannelPrefix) + std::to_string(channel->get<std::uint64_t>());
    }
    return args;
}

// The id goes in without added quotes because it is already JSON: 7 stays 7, and a string id
// brings its own quotes.
std::string reply_ok_message(std::string_view id, std::string_view value_json) {
    return R"({"kind":"reply","id":)" + std::string(id) + R"(,"ok":true,"value":)" +
           std::string(value_json) + "}";
}

std::string reply_error_message(std::string_view id, std::string_view error_json) {
    return R"({"kind":"reply","id":)" + std::string(id) + R"(,"ok":false,"error":)" +
           std::string(error_json) + "}";
}

std::string channel_message(std::uint32_t channel, std::string_view message_json) {
    std::string out;
    write_channel_message(out, channel, message_json);
    return out;
}

// The reserve is exact, the 1 being the closing brace: channel 7 with message {} takes 28 + 1 + 11
// + 2 + 1 = 43 characters. message_json must not view into out, which is cleared before the
// message is copied.
void write_channel_message(std::string& out, std::uint32_t channel, std::string_view message_json) {
    constexpr std::string_view kHead = R"({"kind":"channel","channel":)";
    constexpr std::string_view kMessage = R"(,"message":)";
    const std::string number = std::to_string(channel);
    out.clear();
    out.reserve(kHead.size() + number.size() + kMessage.size() + message_json.size() + 1);
    out.append(kHead).append(number).append(kMessage).append(message_json).push_back('}');
}

// Only the event name is plain text and needs quoting; the payload is inserted as it comes.
std::string event_message(std::string_view event, std::string_view payload_json) {
    return R"({"kind":"event","event":)" + quoted(event) + R"(,"payload":)" +
           std::string(payload_json) + "}";
}

}  // namespace vorlane::shell
