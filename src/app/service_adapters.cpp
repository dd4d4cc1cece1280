/*
 * Wraps the settings store and the history log in the interfaces the commands use. The commands
 * see the whole settings but can save only the engine paths, which are a base class of the
 * settings; both adapters share ownership of what they wrap.
 */
#include "app/service_adapters.hpp"

#include <nlohmann/json.hpp>

#include "core/settings.hpp"

namespace vorlane::app {
namespace {

using ipc::EnginePaths;
using ipc::IpcError;

EnginePaths paths_of(const core::Settings& settings) {
    // The conversion copies just the base part and drops the other settings.
    return settings;
}

class StoreSettings final : public ipc::SettingsAccess {
  public:
    explicit StoreSettings(std::shared_ptr<core::SettingsStore> store) : store_(std::move(store)) {}

    core::Settings snapshot() override { return core::settings_snapshot(*store_); }
    std::optional<std::string> warning() override { return store_->warning(); }

    Result<EnginePaths, std::string> read_engine_paths(const nlohmann::json& value) override {
        // The value is read as complete settings, so an error in reading any of it is returned
        // even though only the paths are kept.
        auto settings = core::read_settings(value);
        if (!settings)
            return fail(settings.error().message);
        return paths_of(*settings);
    }

    Result<ipc::SavedSettings, IpcError> save_engine_paths(const EnginePaths& paths) override {
        EnginePaths before;
        // The old paths are taken inside the update, so they are the ones this save replaced and
        // not those of an earlier snapshot.
        auto stored = core::update_settings(*store_, [&](core::Settings current) {
            before = paths_of(current);
            // Assigning through the base reference replaces the paths alone; every other setting
            // keeps its current value.
            static_cast<EnginePaths&>(current) = paths;
            return current;
        });
        if (!stored)
            return fail(stored.error());
        return ipc::SavedSettings{before, paths_of(*stored), *stored};
    }

  private:
    std::shared_ptr<core::SettingsStore> store_;
};

class FileHistory final : public ipc::HistoryAccess {
  public:
    explicit FileHistory(std::shared_ptr<core::HistoryLog> log) : log_(std::move(log)) {}
    void append(const core::HistoryEntry& entry) override { core::append_history(*log_, entry); }

  private:
    std::shared_ptr<core::HistoryLog> log_;
};

}  // namespace

std::shared_ptr<ipc::SettingsAccess> settings_access(std::shared_ptr<core::SettingsStore> store) {
    return std::make_shared<StoreSettings>(std::move(store));
}

std::shared_ptr<ipc::HistoryAccess> history_access(std::shared_ptr<core::HistoryLog> history) {
    return std::make_shared<FileHistory>(std::move(history));
}

}  // namespace vorlane::app
