// The page's messages as the native side reads them: made readable (invalid UTF-8 and lone
// surrogate escapes as U+FFFD), read by the strict JSON reader, sorted into their kinds, and the
// id found by the scanner when the message cannot be read whole.
//
// Invariants: readable text is valid UTF-8 and reading it again changes nothing; a message that
// is read, or refused with an id, can be answered with a reply that is JSON; the strict reader
// gives back what it read when its value is written and read again, and its errors say where.

#include <nlohmann/json.hpp>

#include <string>

#include "core/json_message_text.hpp"
#include "core/json_read.hpp"
#include "core/text.hpp"
#include "shell/bridge_messages.hpp"
#include "support/fuzz_support.hpp"

namespace {

using nlohmann::json;
using vorlane::fuzz::require;

void check_answerable(const std::string& id) {
    require(json::accept(vorlane::shell::reply_ok_message(id, "null")),
            "a reply to a message's id is JSON");
    const json value = json::parse(id);
    require(value.is_number() || value.is_string(), "an id is a number or a string");
}

// Whether `text` ends in "{digits}" after `marker`, and gives the start of the marker.
bool ends_with_number_after(std::string_view text, std::string_view marker, std::size_t& start) {
    start = text.rfind(marker);
    if (start == std::string_view::npos)
        return false;
    const auto digits = text.substr(start + marker.size());
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// "{what} at line L column C", L from 1.
bool says_where(std::string_view error) {
    std::size_t column = 0;
    std::size_t line = 0;
    return ends_with_number_after(error, " column ", column) &&
           ends_with_number_after(error.substr(0, column), " at line ", line) && line > 0 &&
           error[line + 9] != '0';
}

void check_strict_reader(std::string_view text) {
    auto parsed = vorlane::core::parse_json_strict(text);
    if (!parsed) {
        require(says_where(parsed.error()), "a strict reader's error says where");
        return;
    }
    const std::string written = parsed->dump();
    auto again = vorlane::core::parse_json_strict(written);
    require(again.has_value() && *again == *parsed, "a value read strictly reads back as written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = vorlane::fuzz::as_text(data, size);
    const std::string readable = vorlane::core::readable_json_text(text);
    require(vorlane::core::is_valid_utf8(readable), "readable text is valid UTF-8");
    require(vorlane::core::readable_json_text(readable) == readable,
            "readable text stays as it is");
    if (auto id = vorlane::core::find_message_id(readable))
        check_answerable(*id);
    check_strict_reader(text);

    auto message = vorlane::shell::parse_page_message(text);
    if (!message) {
        require(!message.error().reason.empty(), "a refused message says why");
        if (message.error().id)
            check_answerable(*message.error().id);
        return 0;
    }
    if (const auto* call = std::get_if<vorlane::shell::InvokeMessage>(&*message)) {
        check_answerable(call->id);
        require(!call->args.dump(-1, ' ', false, json::error_handler_t::strict).empty(),
                "a call's arguments can be written");
    } else if (const auto* ask = std::get_if<vorlane::shell::AppVersionMessage>(&*message)) {
        check_answerable(ask->id);
    }
    return 0;
}
