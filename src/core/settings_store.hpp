#pragma once

#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "core/settings.hpp"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace vorlane::core {

// What start-up reads from settings.json.
struct LoadedSettings {
    Settings settings;
    std::optional<std::string> warning;  // why the defaults are in use
};

// Reads settings.json. Never fails: a missing file gives the defaults silently; an unreadable or
// invalid one gives the defaults and a warning naming the file and the cause. Writes nothing.
LoadedSettings load_settings(const std::filesystem::path& path);

// The one holder of the current settings. Readers take copies; every change goes through
// save_settings or update_settings, which write the file whole before the copy in memory changes.
class SettingsStore {
  public:
    // `path` absent keeps changes in memory only. `warning` is fixed for the store's life.
    SettingsStore(std::optional<std::filesystem::path> path, std::optional<std::string> warning,
                  Settings settings)
        : path_(std::move(path)), warning_(std::move(warning)), settings_(std::move(settings)) {}
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::optional<std::filesystem::path>& path() const noexcept { return path_; }
    const std::optional<std::string>& warning() const noexcept { return warning_; }

  private:
    friend Settings settings_snapshot(const SettingsStore&);
    friend Result<Settings, IpcError> update_settings(SettingsStore&,
                                                      const std::function<Settings(Settings)>&);

    const std::optional<std::filesystem::path> path_;
    const std::optional<std::string> warning_;
    // Held only to copy the settings out or to replace them; never across file work.
    mutable std::mutex settings_mutex_;
    Settings settings_;
    // Held by one save from its snapshot to the replacement, so saves never interleave their file
    // steps or lose each other's changes. Taken before settings_mutex_, never after it.
    std::mutex save_mutex_;
};

// An independent copy of the current settings. Never fails, does no input or output.
Settings settings_snapshot(const SettingsStore& store);

// Stores `settings` (normalised): writes settings.json.tmp beside the file, flushes it, renames it
// over settings.json (through a symbolic link to its target, keeping an existing file's mode),
// then replaces the copy in memory. Returns the normalised settings, or a
// Settings error "Could not {create the folder for|write|save} {path}: {cause}", after which the
// old file and the settings in memory are unchanged.
Result<Settings, IpcError> save_settings(SettingsStore& store, Settings settings);

// The same as one unit with respect to other saves: `change` receives a snapshot taken under the
// save lock and returns the settings to store.
Result<Settings, IpcError> update_settings(SettingsStore& store,
                                           const std::function<Settings(Settings)>& change);

// The temporary file a save writes before renaming it: settings.json becomes settings.json.tmp.
std::filesystem::path settings_temp_path(const std::filesystem::path& path);

}  // namespace vorlane::core
