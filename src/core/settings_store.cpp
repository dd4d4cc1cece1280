#include "core/settings_store.hpp"

#include "core/private_files.hpp"
#include "core/text.hpp"
#include "platform/errno_text.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace vorlane::core {

namespace {

std::string path_text(const std::filesystem::path& path) {
    return to_valid_utf8(path.string());
}

IpcError save_error(std::string_view verb, const std::filesystem::path& path, int code) {
    return IpcError::settings(
        fmt::format("Could not {} {}: {}", verb, path_text(path), platform::errno_text(code)));
}

}  // namespace

LoadedSettings load_settings(const std::filesystem::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) {
        if (bytes.error().value() == ENOENT)
            return {};
        return {Settings{},
                fmt::format("The settings file {} could not be opened and defaults are in use: {}",
                            path_text(path), platform::errno_text(bytes.error().value()))};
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

Result<void, IpcError> write_settings_temp(const std::filesystem::path& path,
                                           const Settings& settings) {
    if (path.has_parent_path()) {
        if (auto error = create_private_folders(path.parent_path()))
            return fail(save_error("create the folder for", path, error.value()));
    }
    if (auto error = write_file_flushed(settings_temp_path(path), settings_file_text(settings)))
        return fail(save_error("write", path, error.value()));
    return {};
}

Result<Settings, IpcError> update_settings(SettingsStore& store,
                                           const std::function<Settings(Settings)>& change) {
    std::lock_guard save_lock(store.save_mutex_);
    Settings normalised = normalise_settings(change(settings_snapshot(store)));
    if (store.path_) {
        const auto& path = *store.path_;
        if (auto written = write_settings_temp(path, normalised); !written)
            return fail(std::move(written).error());
        if (std::rename(settings_temp_path(path).c_str(), path.c_str()) != 0)
            return fail(save_error("save", path, errno));
    }
    std::lock_guard lock(store.settings_mutex_);
    store.settings_ = normalised;
    return normalised;
}

Result<Settings, IpcError> save_settings(SettingsStore& store, Settings settings) {
    return update_settings(store, [&settings](Settings) { return std::move(settings); });
}

}  // namespace vorlane::core
