#pragma once

#include "query/query_event.hpp"

#include <string>

namespace vorlane::bench {

// {"event": name, "data": {...}}: the channel message the command layer writes for a run event,
// compact, members in their fixed order, invalid UTF-8 replaced.
std::string channel_message(const query::QueryEvent& event);

}  // namespace vorlane::bench
