#pragma once

#include <optional>
#include <string>
#include <string_view>

// Reading JSON messages that come from outside (the page, the engine's MCP server, the delegated
// agent) when they may not read whole.
namespace vorlane::core {

// The text of a message made readable by a JSON reader: every invalid UTF-8 sequence becomes
// U+FFFD, and so does every escaped UTF-16 surrogate without its partner ("\ud800" alone, as
// JSON.stringify writes a lone surrogate), as the web platform's own encoders do. Everything else
// is left as it was.
std::string readable_json_text(std::string_view text);

// Whether readable_json_text would give the text back unchanged, so that it can be read in place.
bool is_readable_json_text(std::string_view text);

// The value of the member `key` of the outermost object of a message that may not parse as a whole
// (too deep, cut short, malformed after the member), as compact JSON, when it is a number or a
// string that reads on its own; a key given twice counts as a reader counts it, the last one.
// Nothing when there is no such member. Reads without recursion, so any depth of nesting is fine.
std::optional<std::string> find_top_level_member(std::string_view text, std::string_view key);

// find_top_level_member for "id".
std::optional<std::string> find_message_id(std::string_view text);

}  // namespace vorlane::core
