/*
 * Loads the settings file at start-up and writes later changes back to it. Loading turns every
 * failure into usable defaults and, when the file exists but cannot be used, picks a name to move
 * it to; the store carries that name until a save performs the move. Saving runs through
 * update_settings, which works in a fixed order: snapshot, change, normalise, folder, move aside,
 * replace the file, then memory. Two locks split the work, so readers wait only for a copy and not
 * for the disk.
 */
#include "core/settings_store.hpp"

#include "base/errno_text.hpp"
#include "base/replace_file.hpp"
#include "core/core_texts.hpp"
#include "core/private_files.hpp"
#include "core/text.hpp"
#include "core/utc_time.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>

namespace vorlane::core {

namespace {

std::string path_text(const std::filesystem::path& path) {
    // Bytes in a file name that are not UTF-8 become U+FFFD, so the message stays valid text.
    return to_valid_utf8(path.string());
}

IpcError save_error(std::string_view verb, const std::filesystem::path& path, int code) {
    return IpcError::settings(
        fmt::format(texts::kSettingsNotSaved, verb, path_text(path), base::errno_text(code)));
}

// settings.json.unreadable-<time>, with "-2", "-3", ... after it while that name is taken.
std::filesystem::path unused_aside_path(const std::filesystem::path& path,
                                        std::chrono::system_clock::time_point now) {
    // The stamp has whole seconds only, so two names made within one second need the numbered
    // suffix.
    const std::string base = path.string() + ".unreadable-" + utc_compact_stamp(now);
    std::filesystem::path candidate = base;
    struct stat info {};
    // lstat does not follow links, so a dangling link also counts as a taken name. Any lstat
    // failure ends the search, which makes the result a proposal, not a reservation.
    for (int n = 2; ::lstat(candidate.c_str(), &info) == 0; ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

// Moves what stands at `path` (the entry itself, not a link's target) to `aside`, never over an
// existing file, and makes it private. A file that has gone meanwhile is nothing to keep.
std::optional<IpcError> move_aside(const std::filesystem::path& path,
                                   const std::filesystem::path& aside) {
    // The name was chosen at load time and may have been taken since. RENAME_NOREPLACE makes the
    // kernel refuse then, and the save fails instead of overwriting that file.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return save_error(texts::kSaveStepMoveAside, path, errno);
    }
    // A link keeps its mode (Linux has none for links); its target is not ours to change.
    (void)::fchmodat(AT_FDCWD, aside.c_str(), 0600, AT_SYMLINK_NOFOLLOW);
    return std::nullopt;
}

}  // namespace

LoadedSettings load_settings(const std::filesystem::path& path,
                             std::chrono::system_clock::time_point now) {
    auto bytes = read_file_bytes(path, kMaxSettingsFileBytes);
    // The category is compared as well, because the same number in another category would mean a
    // different error.
    if (!bytes && bytes.error().value() == ENOENT &&
        bytes.error().category() == std::system_category())
        return {};
    std::optional<std::string> cause;
    std::string_view failed_to = texts::kSettingsRead;
    if (!bytes) {
        failed_to = texts::kSettingsOpened;
        // The shift turns bytes into MiB: 16 * 1024 * 1024 >> 20 is 16.
        cause = bytes.error() == FileRefusal::TooLarge
                    ? fmt::format(texts::kSettingsTooLarge, kMaxSettingsFileBytes >> 20)
                    : file_error_text(bytes.error());
    } else if (!is_valid_utf8(*bytes)) {
        failed_to = texts::kSettingsOpened;
        cause = texts::kSettingsNotUtf8;
    } else if (auto settings = read_settings_text(*bytes)) {
        return {normalise_settings(std::move(settings).value()), std::nullopt, std::nullopt};
    } else {
        cause = std::move(settings).error();
    }
    auto aside = unused_aside_path(path, now);
    // Braced initialisers are evaluated left to right, so the warning reads `aside` before the
    // last element moves it away.
    return {Settings{},
            fmt::format(texts::kSettingsUnreadable, path_text(path), failed_to, *cause,
                        path_text(aside)),
            std::move(aside)};
}

LoadedSettings load_settings(const std::filesystem::path& path) {
    return load_settings(path, std::chrono::system_clock::now());
}

Settings settings_snapshot(const SettingsStore& store) {
    std::lock_guard lock(store.settings_mutex_);
    return store.settings_;
}

std::filesystem::path settings_temp_path(const std::filesystem::path& path) {
    auto temp = path;
    // Only the last extension is replaced, so "settings.json" gives "settings.json.tmp", but
    // "a.conf" would give "a.json.tmp".
    temp.replace_extension(".json.tmp");
    return temp;
}

Result<Settings, IpcError> update_settings(SettingsStore& store,
                                           const std::function<Settings(Settings)>& change) {
    // Held while `change` runs, so `change` must not save to the same store: std::mutex is not
    // recursive. Taking a snapshot there is allowed.
    std::lock_guard save_lock(store.save_mutex_);
    Settings normalised = normalise_settings(change(settings_snapshot(store)));
    if (store.path_) {
        const auto& path = *store.path_;
        if (path.has_parent_path()) {
            if (auto error = create_private_folders(path.parent_path()))
                return fail(save_error(texts::kSaveStepCreateFolder, path, error.value()));
        }
        if (store.keep_aside_as_) {
            if (auto error = move_aside(path, *store.keep_aside_as_))
                return fail(std::move(*error));
            // Cleared only after a successful move, so a failed one is tried again by the next
            // save. If the write below fails, the old file simply stays under its new name.
            store.keep_aside_as_.reset();
        }
        auto replaced = base::replace_file(path, settings_file_text(normalised),
                                           settings_temp_path(path).filename().string());
        if (!replaced) {
            const bool renaming = replaced.error().step == base::ReplaceStep::Rename;
            return fail(save_error(renaming ? texts::kSaveStepSave : texts::kSaveStepWrite, path,
                                   replaced.error().error));
        }
    }
    // Reached only once the file is replaced or when there is no path, so a failed save leaves
    // memory untouched.
    std::lock_guard lock(store.settings_mutex_);
    store.settings_ = normalised;
    return normalised;
}

Result<Settings, IpcError> save_settings(SettingsStore& store, Settings settings) {
    return update_settings(store, [&settings](Settings) { return std::move(settings); });
}

}  // namespace vorlane::core
