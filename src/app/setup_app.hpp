#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "app/app_folders.hpp"
#include "app/app_state.hpp"
#include "connection/status_watcher.hpp"

namespace vorlane::app {

// What start-up hands the hook besides the runtime.
struct SetupInputs {
    std::string identifier;  // names the per-user folders
    // Where the task-running parts of the backend run (the shared runtime's task executor); it
    // also drives every network transfer.
    boost::asio::any_io_executor executor;
    // The shared runtime's blocking pool, for work no task thread should wait for.
    boost::asio::any_io_executor blocking;
    // Sends the engine-status event to the page.
    connection::StatusPublisher publish_status;
    // Folder resolvers; tests point them elsewhere.
    std::function<Result<std::filesystem::path, FolderError>(const std::string&)> config_folder =
        &app::config_folder;
    std::function<Result<std::filesystem::path, FolderError>(const std::string&)> data_folder =
        &app::data_folder;
    std::function<Result<std::filesystem::path, FolderError>(const std::string&)> cache_folder =
        &app::cache_folder;
};

// The start-up hook: resolves the folders, loads the settings, builds the engine handle, opens
// the log (app_started, then webview_runtime), starts the status watcher and the engine launch,
// and builds the remaining services. Fails with the folder error or the engine handle's error;
// creates no folder of its own.
Result<std::shared_ptr<AppState>, std::string> setup_app(const SetupInputs& inputs);

// The exit handler's work: stops the engine and waits for it, when start-up completed.
void handle_exit(const std::shared_ptr<AppState>& state,
                 const boost::asio::any_io_executor& executor);

}  // namespace vorlane::app
