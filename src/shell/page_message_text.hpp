#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlane::shell {

// The text of a page message made readable by a JSON reader: every invalid UTF-8 sequence becomes
// U+FFFD, and so does every escaped UTF-16 surrogate without its partner ("\ud800" alone, as
// JSON.stringify writes a lone surrogate), as the web platform's own encoders do. Everything else
// is left as it was.
std::string readable_page_text(std::string_view text);

// The id of a message that may not parse as a whole (too deep, cut short, malformed after its id):
// the value of the member "id" of the outermost object, as compact JSON, when it is a number or a
// string that reads on its own. Nothing when there is no such member. Reads without recursion, so
// any depth of nesting is fine.
std::optional<std::string> find_message_id(std::string_view text);

}  // namespace vorlane::shell
