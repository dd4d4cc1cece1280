#pragma once

#include <string>

#include "ipc/app_services.hpp"

namespace vorlane::ipc {

// {"event":name,"data":{...}}: one channel message of a run, members always written, absent
// optional values as null. Text that is not valid UTF-8 is written with replacement characters.
// Characters beyond ASCII are written as escapes, so every message is ASCII: the web view then
// hands it to the page at a byte a character, where one such character in a million rows' text
// would otherwise make it convert and carry all of that text at two bytes a character.
// Written straight into `out` (emptied first), whose memory is reused from message to message.
void write_query_event(const QueryEvent& event, std::string& out);
std::string query_event_json(const QueryEvent& event);

// {"statements":..,"completed":..,"failed":..,"abandoned":..,"elapsedMs":..}
std::string run_summary_json(const RunSummary& summary);

}  // namespace vorlane::ipc
