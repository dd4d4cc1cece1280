#pragma once

#include "core/result.hpp"

#include <filesystem>
#include <string_view>

namespace vorlane::agent::copilot {

// Replaces the file at `target` with `bytes` in one step (a flushed temporary file in the same
// folder, renamed over it), so the CLI never reads a torn file and a failure leaves the old one.
// New files get mode 0600. Fails with the errno value.
Result<void, int> write_whole_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace vorlane::agent::copilot
