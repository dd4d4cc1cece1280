#pragma once

// Every sentence the start-up writes for the user, in one place. The {} are filled in the order
// each comment gives.
namespace vorlane::app::texts {

// The missing-runtime report: the dialog's title, its instruction and the help line, as plain
// text ({}: the address) and as the dialog's markup (printf form for g_markup_printf_escaped:
// the address twice).
inline constexpr const char* kWindowTitle = "Vorlane Workbench";
inline constexpr const char* kRuntimeMissingInstruction =
    "Vorlane Workbench requires the WebKitGTK 4.1 runtime and a graphical display";
inline constexpr const char* kRuntimeHelpLine = "See {} for installation instructions.";
inline constexpr const char* kRuntimeHelpMarkup =
    "See <a href=\"%s\">%s</a> for installation instructions.";

// A start that fails, on standard error. {}: the cause.
inline constexpr const char* kFailedToStart = "vorlane-workbench failed to start: {}";
// {}: kConfigurationFolder, kDataFolder or kCacheFolder, then the cause.
inline constexpr const char* kFolderUnresolved = "Could not resolve the {} folder: {}";
inline constexpr const char* kConfigurationFolder = "configuration";
inline constexpr const char* kDataFolder = "data";
inline constexpr const char* kCacheFolder = "cache";

// The application context built on a thread of its own. {}: the cause.
inline constexpr const char* kContextThreadNotCreated =
    "unable to create thread with 8MiB stack: {}";
inline constexpr const char* kContextCreationFailed =
    "the generated application context failed during its creation: {}";
inline constexpr const char* kUnknownFailure = "an unknown failure";
inline constexpr const char* kNoResult = "no result";

}  // namespace vorlane::app::texts
