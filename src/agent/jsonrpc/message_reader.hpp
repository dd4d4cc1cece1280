#pragma once

#include <string_view>

#include "agent/jsonrpc/messages.hpp"

namespace vorlane::agent::jsonrpc {

// What one line of a peer holds, without I/O. White space around it is dropped. The line is read
// as the page's messages are: strictly, at most 128 levels deep, a key given twice keeping its last
// value, an escaped UTF-16 surrogate without its partner read as U+FFFD. Then:
// - an object whose "method" is a string is the peer's: a Request when it carries an "id" that is
//   not null, else a Notification; "params" is null when absent;
// - any other object is a Response under its "id": an "error" member (of any value) makes it an
//   error, with the code when it is an integer that fits and the message when it is a string;
//   else the "result", null when absent;
// - anything else is Unreadable, with what can be found of its top-level "id" and "method".
// Never throws; nothing it returns is nested deeper than 128 levels.
Message read_message(std::string_view line);

}  // namespace vorlane::agent::jsonrpc
