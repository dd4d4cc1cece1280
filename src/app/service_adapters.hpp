#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "core/history.hpp"
#include "core/secret_store.hpp"
#include "core/settings_store.hpp"
#include "ipc/app_services.hpp"

namespace vorlane::app {

// The commands' view of the settings store.
std::shared_ptr<ipc::SettingsAccess> settings_access(std::shared_ptr<core::SettingsStore> store);

// The commands' view of the history file.
std::shared_ptr<ipc::HistoryAccess> history_access(std::shared_ptr<core::HistoryLog> history);

// What the catalogue, library, assistant and activity commands answer until their subsystems
// are built in: the activity list from the history and audit files, the backend catalogue and
// the safety mode from the settings, and for the rest the least answers those commands allow
// (no icons, no library, no chat turn).
std::shared_ptr<ipc::NeighbourCommands> neighbour_commands(
    std::shared_ptr<core::SettingsStore> store, std::shared_ptr<core::HistoryLog> history,
    std::optional<std::filesystem::path> audit_folder, std::shared_ptr<core::SecretStore> secrets,
    bool keychain_available);

}  // namespace vorlane::app
