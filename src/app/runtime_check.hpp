#pragma once

#include <string>

namespace vorlane::app {

// The page that explains how to install the window's runtime.
inline constexpr const char* kRuntimeHelpAddress = "https://webkitgtk.org/";
// The second text of the missing-runtime report, naming the address (texts::kRuntimeHelpLine).
std::string runtime_missing_help_line();

// True when GTK can open a display (initialising GTK with the program's arguments) and the
// WebKitGTK library loaded is recent enough for the window.
bool window_runtime_available(int* argc, char*** argv);

// Reports the missing runtime: a GTK message dialog when a display is open, waiting until it is
// closed; otherwise the two lines on standard error.
void report_missing_runtime(bool display_open);

}  // namespace vorlane::app
