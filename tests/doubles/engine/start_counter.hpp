// The count of server starts kept next to the scenario file, for "fail the first N starts".
#pragma once

#include <cstdint>
#include <string>

namespace vorlane::double_engine {

// Adds one to the counter in `path` (a missing or unreadable file counts as 0) and returns the
// new value; a counter that cannot be written is still returned.
std::int64_t increment_start_counter(const std::string& path);

}  // namespace vorlane::double_engine
