#pragma once

#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "core/settings.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace vorlane::core {

// The most of settings.json that is read; a larger file counts as unreadable.
inline constexpr std::uintmax_t kMaxSettingsFileBytes = 16 * 1024 * 1024;

// What start-up reads from settings.json.
struct LoadedSettings {
    Settings settings;
    std::optional<std::string> warning;  // why the defaults are in use
    // Where the first save moves the file that could not be read, so that saving the defaults
    // over it loses nothing: settings.json.unreadable-<time>.
    std::optional<std::filesystem::path> keep_aside_as;
};

// Reads settings.json (a regular file of at most kMaxSettingsFileBytes, opened without blocking).
// Never fails: a missing file gives the defaults silently; an unreadable or invalid one (a FIFO,
// a device, a link loop, too large, not UTF-8, not valid settings) gives the defaults, a warning
// naming the file, the cause and where the next save keeps the file, and `keep_aside_as`. Writes
// nothing. `now` names the kept file.
LoadedSettings load_settings(const std::filesystem::path& path,
                             std::chrono::system_clock::time_point now);
LoadedSettings load_settings(const std::filesystem::path& path);

// The one holder of the current settings. Readers take copies; every change goes through
// save_settings or update_settings, which write the file whole before the copy in memory changes.
class SettingsStore {
  public:
    // `path` absent keeps changes in memory only. `warning` is fixed for the store's life.
    // `keep_aside_as`: where the first save moves the unreadable file found at `path`.
    SettingsStore(std::optional<std::filesystem::path> path, std::optional<std::string> warning,
                  Settings settings,
                  std::optional<std::filesystem::path> keep_aside_as = std::nullopt)
        : path_(std::move(path)),
          warning_(std::move(warning)),
          settings_(std::move(settings)),
          keep_aside_as_(std::move(keep_aside_as)) {}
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
    // Set until the first save has moved the unreadable file aside; guarded by save_mutex_.
    std::optional<std::filesystem::path> keep_aside_as_;
};

// An independent copy of the current settings. Never fails, does no input or output.
Settings settings_snapshot(const SettingsStore& store);

// Stores `settings` (normalised): writes settings.json.tmp beside the file, flushes it, renames it
// over settings.json (through a symbolic link to its target, keeping an existing file's mode),
// then replaces the copy in memory. The first save after a load that could not read the file
// first moves whatever stands at the path (the link itself, for a link) to the name the warning
// gave, mode 0600, never replacing a file of that name. Returns the normalised settings, or a
// Settings error "Could not {create the folder for|move aside|write|save} {path}: {cause}", after
// which the settings in memory are unchanged and no file is lost.
Result<Settings, IpcError> save_settings(SettingsStore& store, Settings settings);

// The same as one unit with respect to other saves: `change` receives a snapshot taken under the
// save lock and returns the settings to store.
Result<Settings, IpcError> update_settings(SettingsStore& store,
                                           const std::function<Settings(Settings)>& change);

// The temporary file a save writes before renaming it: settings.json becomes settings.json.tmp.
std::filesystem::path settings_temp_path(const std::filesystem::path& path);

}  // namespace vorlane::core
