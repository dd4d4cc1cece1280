#pragma once

// Every sentence the core subsystem writes for the user, in one place. The {} are filled in the
// order each comment gives.
namespace vorlane::core::texts {

// The fixed messages of the two errors that carry no text.
inline constexpr const char* kEngineNotRunning = "The engine is not running.";
inline constexpr const char* kBusy = "A statement is already running.";

// {}: the step ("read", "store", ...), the key's name, the cause.
inline constexpr const char* kKeychainFailed = "Could not {} '{}' in the OS keychain: {}";

// The settings file could not be loaded. {}: the file, kSettingsRead or kSettingsOpened, the
// cause, the name it will be kept under.
inline constexpr const char* kSettingsUnreadable =
    "The settings file {} could not be {} and defaults are in use: {}. It will be kept as {} when "
    "the settings are next saved.";
inline constexpr const char* kSettingsRead = "read";
inline constexpr const char* kSettingsOpened = "opened";
// Causes. {}: the limit in MiB.
inline constexpr const char* kSettingsTooLarge = "it is larger than {} MiB";
inline constexpr const char* kSettingsNotUtf8 = "stream did not contain valid UTF-8";

// The settings could not be saved. {}: kSaveStep…, the file, the cause.
inline constexpr const char* kSettingsNotSaved = "Could not {} {}: {}";
inline constexpr const char* kSaveStepCreateFolder = "create the folder for";
inline constexpr const char* kSaveStepMoveAside = "move aside";
inline constexpr const char* kSaveStepWrite = "write";
inline constexpr const char* kSaveStepSave = "save";

// Why a stored file was refused.
inline constexpr const char* kNotRegularFile = "not a regular file";
inline constexpr const char* kFileTooLarge = "larger than the program reads";
inline constexpr const char* kFileRefused = "refused";

}  // namespace vorlane::core::texts
