#pragma once

#include <functional>

namespace vorlane::platform {

// Runs `work` on the GLib main loop (the GTK thread) as soon as it is idle. Callable from any
// thread; the work runs in call order.
void post_to_main_loop(std::function<void()> work);

}  // namespace vorlane::platform
