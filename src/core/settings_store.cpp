#include "core/settings_store.hpp"

#include "base/errno_text.hpp"
#include "base/replace_file.hpp"
#include "core/private_files.hpp"
#include "core/text.hpp"

#include <fmt/format.h>

#include <cerrno>

namespace vorlane::core {

namespace {

std::string path_text(const std::filesystem::path& path) {
    return to_valid_utf8(path.string());
}

IpcError save_error(std::string_view verb, const std::filesystem::path& path, int code) {
    return IpcError::settings(
        fmt::format("Could not {} {}: {}", verb, path_text(path), base::errno_text(code)));
}

}  // namespace

LoadedSettings load_settings(const std::filesystem::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) {
        if (bytes.error().value() == ENOENT)
            return {};
        return {Settings{},
                fmt::format("The settings file {} could not be opened and defaults are in use: {}",
                            path_text(path), base::errno_text(bytes.error().value()))};
    }
    if (to_valid_utf8(*bytes) != *bytes) {
        return {Settings{},
                fmt::format("The settings file {} could not be opened and defaults are in use: {}",
                            path_text(path), "stream did not contain valid UTF-8")};
    }
    auto settings = read_settings_text(*bytes);
    if (!settings) {
        return {Settings{},
                fmt::format("The settings file {} could not be read and defaults are in use: {}",
                            path_text(path), settings.error())};
    }
    return {normalise_settings(std::move(settings).value()), std::nullopt};
}

Settings settings_snapshot(const SettingsStore& store) {
    std::lock_guard lock(store.settings_mutex_);
    return store.settings_;
}

std::filesystem::path settings_temp_path(const std::filesystem::path& path) {
    auto temp = path;
    temp.replace_extension(".json.tmp");
    return temp;
}

Result<Settings, IpcError> update_settings(SettingsStore& store,
                                           const std::function<Settings(Settings)>& change) {
    std::lock_guard save_lock(store.save_mutex_);
    Settings normalised = normalise_settings(change(settings_snapshot(store)));
    if (store.path_) {
        const auto& path = *store.path_;
        if (path.has_parent_path()) {
            if (auto error = create_private_folders(path.parent_path()))
                return fail(save_error("create the folder for", path, error.value()));
        }
        auto replaced = base::replace_file(path, settings_file_text(normalised),
                                           settings_temp_path(path).filename().string());
        if (!replaced) {
            const bool renaming = replaced.error().step == base::ReplaceStep::Rename;
            return fail(save_error(renaming ? "save" : "write", path, replaced.error().error));
        }
    }
    std::lock_guard lock(store.settings_mutex_);
    store.settings_ = normalised;
    return normalised;
}

Result<Settings, IpcError> save_settings(SettingsStore& store, Settings settings) {
    return update_settings(store, [&settings](Settings) { return std::move(settings); });
}

}  // namespace vorlane::core
