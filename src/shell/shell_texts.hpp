#pragma once

// Every sentence the window shell writes, in one place: its answers to the page and why it could
// not start. The {} are filled in the order each comment gives.
namespace vorlane::shell::texts {

// Answers to a call the shell cannot hand on. {}: the command.
inline constexpr const char* kCommandNotFound = "Command {} not found";
inline constexpr const char* kAppVersionNotAllowed = "Command appVersion not allowed by ACL";

// Why a page message was refused. {}: the reader's cause; the kind given.
inline constexpr const char* kMessageUnreadable = "the message could not be read: {}";
inline constexpr const char* kMessageNotAnObject = "the message is not a JSON object";
inline constexpr const char* kMessageHasNoKind = "the message has no kind";
inline constexpr const char* kMessageHasNoId = "the message has no id";
inline constexpr const char* kUnknownMessageKind = "unknown message kind {}";
inline constexpr const char* kCallNamesNoCommand = "the call names no command";

// Why the window could not be set up. {}: the cause.
inline constexpr const char* kConfigurationInvalid = "the application configuration is invalid: {}";
inline constexpr const char* kPermissionsInvalid = "the page permissions are invalid: {}";
inline constexpr const char* kNoPageScript = "the page script is missing from the embedded assets";
inline constexpr const char* kNoWebContext = "the web view's context could not be created";

// What is wrong in the built-in configuration. {}: the member's key (then the name inside it).
inline constexpr const char* kConfigurationNotAnObject =
    "the application configuration is not a JSON object";
inline constexpr const char* kPermissionsNotAnObject = "the page permissions are not a JSON object";
inline constexpr const char* kMissingText = "missing text member \"{}\"";
inline constexpr const char* kMissingNumber = "missing number member \"{}\"";
inline constexpr const char* kMissingObject = "missing object member \"{}\"";
inline constexpr const char* kMissingList = "missing list member \"{}\"";
inline constexpr const char* kMemberNotText = "member \"{}.{}\" is not a text";
inline constexpr const char* kListNotTexts = "list \"{}\" holds a value that is not a text";

}  // namespace vorlane::shell::texts
