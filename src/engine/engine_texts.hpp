#pragma once

// Every sentence the engine subsystem writes for the user, in one place. The {} are filled in the
// order each comment gives.
namespace vorlane::engine::texts {

// Finding the engine. {}: the path in the settings; the variable's value.
inline constexpr const char* kEnginePathNotAFile =
    "The engine path in settings does not point to a file: {}. Correct it in Settings, or clear "
    "it to search for vorlane automatically.";
inline constexpr const char* kVorlaneBinNotAFile =
    "VORLANE_BIN does not point to a file: {}. Correct or unset the variable.";
inline constexpr const char* kNoEngineFound =
    "No vorlane binary was found. Set its location in Settings, or set VORLANE_BIN, or add "
    "vorlane to PATH.";
// {}: the source, one of the kLocation texts.
inline constexpr const char* kVorlaneBinIgnored =
    "{} (VORLANE_BIN is set and not used. To use another engine, set it in Settings)";

// Where the engine was found, as the status shows it.
inline constexpr const char* kLocationSettings = "settings";
inline constexpr const char* kLocationBesideApp = "beside the app";
inline constexpr const char* kLocationInstalledWithApp = "installed with the app";
inline constexpr const char* kLocationVorlaneBin = "VORLANE_BIN";
inline constexpr const char* kLocationInstallLocation = "install location";
inline constexpr const char* kLocationPath = "PATH";

// Where the engine's data folder is, as the status shows it.
inline constexpr const char* kDataFolderSettings = "settings";
inline constexpr const char* kDataFolderHome = "home folder, shared with the vorlane command";
inline constexpr const char* kDataFolderBesideApp = "beside the app";
inline constexpr const char* kDataFolderAppData = "app data folder";

// The data folder cannot be used. {}: the folder; then the cause where there is one.
inline constexpr const char* kDataFolderNotAbsolute =
    "The engine data folder in settings is not a full path: {}. Give a full path in Settings, or "
    "clear it to use the default folder.";
inline constexpr const char* kDataFolderSettingsUnwritable =
    "The engine data folder in settings cannot be used: {} ({}). Correct it in Settings, or clear "
    "it to use the default folder.";
inline constexpr const char* kDataFolderDefaultUnwritable =
    "The engine data folder {} cannot be used ({}). Set a folder you can write to in Settings.";
// The note when the preferred folder is passed over. {}: kHomeCandidate or kBesideAppCandidate,
// the folder, the cause.
inline constexpr const char* kDataFolderFallback =
    "{}, {}, cannot be written to ({}), so the app data folder is used.";
inline constexpr const char* kHomeCandidate = "The folder in the home folder";
inline constexpr const char* kBesideAppCandidate = "The folder beside the app";

// The version check. {}: the program; then the cause or the limit in seconds.
inline constexpr const char* kCouldNotRun = "Could not run {}: {}";
inline constexpr const char* kVersionTimedOut = "{} --version did not answer within {} seconds.";
inline constexpr const char* kNotVorlane =
    "{} does not look like vorlane. Its --version output was not recognised.";

// Starting and supervising. {}: the program or the cause, as each names.
inline constexpr const char* kNoSupervision = "Could not set up process supervision: {}";
inline constexpr const char* kNoFreePort = "No free port: {}";

// Readiness and exits. {}: kExitCode or kNoExitCode; the limit in seconds and the last error.
inline constexpr const char* kExitedWhileStarting = "The engine exited while starting ({}).";
inline constexpr const char* kNotReady =
    "The engine did not become ready within {} seconds. Last error: {}";
inline constexpr const char* kStoppedUnexpectedly = "The engine stopped unexpectedly ({}).";
inline constexpr const char* kExitCode = "exit code {}";
inline constexpr const char* kNoExitCode = "no exit code";

}  // namespace vorlane::engine::texts
