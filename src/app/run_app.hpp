#pragma once

namespace vorlane::app {

// The program: marks the process not dumpable, checks for the window's runtime (exit 1 without it),
// builds the application context on an 8 MiB thread (exit 101 when that fails), builds the window
// and the backend (exit 1 with "vorlane-workbench failed to start: {}"), runs the window until it
// closes, then stops the engine. Returns the process's exit code. `--automation` lets
// WebKitWebDriver drive the window.
int run_app(int argc, char** argv);

}  // namespace vorlane::app
