#pragma once

// Every sentence the platform layer writes for the user, in one place. The {} are filled in the
// order each comment gives.
namespace vorlane::platform::texts {

// Starting a child. {}: the program, then the cause.
inline constexpr const char* kCouldNotStart = "Could not start {}: {}";
inline constexpr const char* kUntied =
    "Started {} but could not tie it to the app, so it was stopped: {}";
inline constexpr const char* kNoStdioPipes = "{} started without stdio pipes.";

// Folders.
inline constexpr const char* kHomeUnknown =
    "The home folder is not known: HOME is not set to an absolute path and the user has no home "
    "folder in the password database.";

// The Secret Service: why it cannot be reached, and the label of a stored key ({}: the key's
// name) as keyring managers list it.
inline constexpr const char* kNoSessionBus = "no D-Bus session bus is running";
inline constexpr const char* kSecretLabel = "Vorlane Workbench: {}";

// Desktop actions.
inline constexpr const char* kUnknownError = "unknown error";
inline constexpr const char* kNoClipboard =
    "Unknown error while interacting with the clipboard: Could not place the specified text to "
    "the clipboard";
inline constexpr const char* kNotAPath = "URL is not a valid path";

}  // namespace vorlane::platform::texts
