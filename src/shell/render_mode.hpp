#pragma once

#include <filesystem>

#include "platform/folders.hpp"

namespace vorlane::shell {

// Whether the page is drawn without GL compositing. With GL drawn in software (no GPU render node
// the user may open, as in a virtual machine, over remote X, or under Xvfb; or software GL asked
// for with LIBGL_ALWAYS_SOFTWARE), every composited frame costs a tenth of a second of CPU once a
// large result is on screen, and the editor's blinking caret asks for sixty frames a second.
// Drawn without compositing, the page repaints only what changed.
bool draw_without_compositing(const platform::EnvironmentLookup& env,
                              const std::filesystem::path& render_nodes = "/dev/dri");

}  // namespace vorlane::shell
