#pragma once

#include <memory>

#include "core/history.hpp"
#include "core/settings_store.hpp"
#include "ipc/app_services.hpp"

namespace vorlane::app {

// The commands' view of the settings store.
std::shared_ptr<ipc::SettingsAccess> settings_access(std::shared_ptr<core::SettingsStore> store);

// The commands' view of the history file.
std::shared_ptr<ipc::HistoryAccess> history_access(std::shared_ptr<core::HistoryLog> history);

}  // namespace vorlane::app
