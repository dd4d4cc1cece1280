// Standard-error output of the double: the workbench captures it as the engine log.
#pragma once

#include <string_view>

namespace vorlane::double_engine {

// Writes "vorlane-engine-double: <text>" and a line feed in one write. Never fails (a closed
// standard error is ignored).
void log_line(std::string_view text);

// Writes <text> and a line feed unchanged in one write; used for scripted engine output.
void raw_stderr_line(std::string_view text);

// Writes all of `bytes` to `fd`, again after an interrupted write; gives up silently when the
// other end is gone.
void write_all(int fd, std::string_view bytes);

}  // namespace vorlane::double_engine
