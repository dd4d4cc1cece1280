#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace vorlane::shell {

// The id of a page message as compact JSON (a number, or a string): the reply carries it back
// exactly as read, so the page can match whatever it sent.
using MessageId = std::string;

// {"kind":"invoke","id":N,"command":"name","args":{...}}: a command call.
struct InvokeMessage {
    MessageId id;
    std::string command;
    nlohmann::json args;  // channel references already in their "__CHANNEL__:N" form
};

// {"kind":"appVersion","id":N}: the application's version.
struct AppVersionMessage {
    MessageId id;
};

// {"kind":"closeWindow"}: close the calling window.
struct CloseWindowMessage {};

using PageMessage = std::variant<InvokeMessage, AppVersionMessage, CloseWindowMessage>;

// A page message that could not be read. `id` is set when the message carried a usable id, so
// the page can still be answered.
struct BadPageMessage {
    std::optional<MessageId> id;
    std::string reason;
};

// Reads one message posted by the page, whatever it holds: invalid UTF-8 and lone surrogate
// escapes read as U+FFFD, nesting deeper than the strict reader's limit is refused, and a message
// that cannot be read still yields its id when one can be found in it.
Result<PageMessage, BadPageMessage> parse_page_message(std::string_view text);

// Rewrites each top-level argument of the form {"__channel":N} into "__CHANNEL__:N", the form the
// command layer reads; other values are left as they are.
nlohmann::json channel_references_to_text(nlohmann::json args);

// The native -> page messages. Every `*_json` argument is already compact JSON text.
std::string reply_ok_message(std::string_view id, std::string_view value_json);
std::string reply_error_message(std::string_view id, std::string_view error_json);
std::string channel_message(std::uint32_t channel, std::string_view message_json);
// The same, written into `out` (emptied first), whose memory is kept.
void write_channel_message(std::string& out, std::uint32_t channel, std::string_view message_json);
std::string event_message(std::string_view event, std::string_view payload_json);

}  // namespace vorlane::shell
