#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace vorlane::core {

// JSON text as this program writes it: no white space between tokens; quotation mark and reverse
// solidus escaped; control characters below U+0020 escaped (\b \t \n \f \r short, the others as
// \u00xx in lower case); every other character as its UTF-8 bytes. Bytes that are not valid UTF-8
// become U+FFFD, so these never throw.

// The text as a JSON string literal, quotation marks included.
std::string json_quote(std::string_view text);

// A record whose keys keep the order they were inserted in.
std::string to_compact_json(const nlohmann::ordered_json& value);

// A map: object keys in byte order.
std::string to_compact_json(const nlohmann::json& value);

// The settings file's layout: one member per line, two spaces per nesting level, ": " between key
// and value, no line feed after the last closing brace. Escaping as above.
std::string to_pretty_json(const nlohmann::ordered_json& value);

}  // namespace vorlane::core
