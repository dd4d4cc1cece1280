#pragma once

// Every sentence the command layer writes for the user, in one place. The {} are filled in the
// order each comment gives.
namespace vorlane::ipc::texts {

// Registry names. {}: the name, escaped (core::escape_for_message).
inline constexpr const char* kNameEmpty = "The name is empty.";
inline constexpr const char* kNameTooLong = "The name is too long.";
inline constexpr const char* kNameInvalid =
    "'{}' is not a valid name. Names may contain letters, digits, underscores, hyphens and dots.";
// {}: the statement's label, the column looked for, the result's columns.
inline constexpr const char* kUnexpectedShape =
    "{} returned an unexpected shape: no '{}' column. Columns were: {}.";

// Saving a file. {}: the dialog's reason; the cause; the path and the cause.
inline constexpr const char* kSaveDialogClosed = "The save dialog closed unexpectedly.";
inline constexpr const char* kNotWritableLocation = "That location cannot be written to: {}";
inline constexpr const char* kCouldNotSaveFile = "Could not save the file: {}";
inline constexpr const char* kCouldNotSave = "Could not save {}: {}";

// Links, the log and the clipboard. {}: the link or address, then the cause; the log's path, then
// the cause; the cause.
inline constexpr const char* kNoAddress = "Could not open {}: no address is configured for it";
inline constexpr const char* kCouldNotOpen = "Could not open {}: {}";
inline constexpr const char* kNoLog =
    "No log is being kept, because its folder could not be created.";
inline constexpr const char* kCouldNotShow = "Could not show {}: {}";
inline constexpr const char* kCouldNotCopy = "Could not copy to the clipboard: {}";

// The shell's texts for a call it cannot hand to a command. {}: the argument's key, the command,
// the cause; the command and the key; the value given and the channel prefix; the command.
inline constexpr const char* kInvalidArgs = "invalid args `{}` for command `{}`: {}";
inline constexpr const char* kMissingKey = "command {} missing required key {}";
inline constexpr const char* kInvalidChannel =
    "invalid channel value `{}`, expected a string in the `{}ID` format";
inline constexpr const char* kStateNotManaged =
    "state not managed for field `state` on command `{}`";
// The cause after kInvalidArgs when a path holds a NUL. {}: the field's key.
inline constexpr const char* kPathHoldsNul =
    "invalid value: `{}` holds a NUL character, which no path can hold";

}  // namespace vorlane::ipc::texts
