#pragma once

#include <memory>

#include "agent/runtime/agent_runtime.hpp"
#include "connection/engine_handle.hpp"
#include "core/history.hpp"
#include "core/secret_store.hpp"
#include "core/settings_store.hpp"
#include "icons/icon_store.hpp"
#include "ipc/app_services.hpp"
#include "library/library_store.hpp"

namespace vorlane::app {

// The one application state, built by setup_app and handed to the shell; every service lives as
// long as the application. `commands` is the commands' view of the same services.
struct AppState {
    std::shared_ptr<connection::EngineHandle> engine;
    std::shared_ptr<core::SettingsStore> settings;
    std::shared_ptr<icons::IconStore> icons;         // provider catalogue and icons
    std::shared_ptr<library::LibraryStore> library;  // query library
    std::shared_ptr<core::HistoryLog> history;
    std::shared_ptr<core::SecretStore> secrets;
    std::shared_ptr<agent::runtime::AgentRuntime> agent;  // the assistant's shared state
    // The commands' view of the services, with the application log and whether `secrets` is the
    // credential vault.
    std::shared_ptr<ipc::AppServices> commands;
};

}  // namespace vorlane::app
