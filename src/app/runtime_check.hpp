#pragma once

#include <string>

namespace vorlane::app {

// The page that explains how to install the window's runtime.
inline constexpr const char* kRuntimeHelpAddress = "https://webkitgtk.org/";
// The two texts of the missing-runtime report.
inline constexpr const char* kRuntimeMissingInstruction =
    "Vorlane Workbench requires the WebKitGTK 4.1 runtime and a graphical display";
std::string runtime_missing_help_line();  // "See <address> for installation instructions."

// True when GTK can open a display (initialising GTK with the program's arguments) and the
// WebKitGTK library loaded is recent enough for the window.
bool window_runtime_available(int* argc, char*** argv);

// Reports the missing runtime: a GTK message dialog when a display is open, waiting until it is
// closed; otherwise the two lines on standard error.
void report_missing_runtime(bool display_open);

}  // namespace vorlane::app
