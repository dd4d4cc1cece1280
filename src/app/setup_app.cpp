/*
 * Assembles the backend at start-up and stops its engine at exit. Setup first resolves the folders
 * and creates the engine handle, the steps whose errors end it, and only then spawns the
 * background tasks and builds the other services, so an early return leaves no watcher or launch
 * behind. The application state and the commands share the same underlying services, some directly
 * and some through adapters. Engine status travels from the handle through the watcher to the
 * publisher given in the inputs.
 */
#include "app/setup_app.hpp"

#include "agent/backends/build_backend.hpp"
#include "agent/delegate/runtime_hookup.hpp"
#include "agent/service/agent_commands.hpp"
#include "app/engine_access.hpp"
#include "app/keychain_secret_store.hpp"
#include "app/service_adapters.hpp"
#include "async/runtime.hpp"
#include "connection/local_engine.hpp"
#include "core/settings_store.hpp"
#include "engine/data_folder.hpp"
#include "icons/icon_store.hpp"
#include "library/library_store.hpp"

namespace vorlane::app {
namespace {

namespace asio = boost::asio;

// The handle is taken by value so that the coroutine's frame keeps it alive while the start is
// suspended.
asio::awaitable<void> launch_engine(std::shared_ptr<connection::EngineHandle> engine) {
    // A failed start shows only in the engine's status, which the watcher reports.
    (void)co_await engine->start();
}

}  // namespace

Result<std::shared_ptr<AppState>, std::string> setup_app(const SetupInputs& inputs) {
    auto config = inputs.config_folder(inputs.identifier);
    if (!config)
        return fail(config.error());
    auto data = inputs.data_folder(inputs.identifier);
    if (!data)
        return fail(data.error());
    auto cache = inputs.cache_folder(inputs.identifier);
    if (!cache)
        return fail(cache.error());

    const auto settings_path = *config / "settings.json";
    // A settings file that can't be read doesn't stop the start: its warning moves into the store
    // and is logged below, once the log is open.
    auto loaded = core::load_settings(settings_path);
    auto settings = std::make_shared<core::SettingsStore>(settings_path, std::move(loaded.warning),
                                                          std::move(loaded.settings),
                                                          std::move(loaded.keep_aside_as));

    const auto executable = executable_path();
    const auto home = home_folder();
    // On Linux the local data folder is the data folder.
    const auto local_data = *data;
    // With the data folder at ~/.local/share/<identifier>, the last argument is
    // ~/.local/share/<identifier>/engine.
    auto choice = engine::choose_data_folder(executable, home, local_data / "engine");

    connection::LocalEngineConfig engine_config;
    engine_config.data_folders = std::move(choice);
    engine_config.audit_folder = *data / "audit";
    engine_config.settings = settings;
    auto created = connection::LocalEngine::create(inputs.executor, std::move(engine_config));
    if (!created)
        return fail(core::error_text(created.error()));
    std::shared_ptr<connection::EngineHandle> engine = std::move(created.value());

    auto log = core::open_app_log(*data / "logs");
    // There is no runtime folder beside the executable on Linux: the window uses the system's.
    core::log_event(*log, core::LogLevel::Info, "webview_runtime",
                    {{"source", "system"}, {"folder", nullptr}});
    // The Settings dialog shows it too, but only to whoever opens it.
    if (const auto& warning = settings->warning())
        core::log_event(*log, core::LogLevel::Warn, "settings_unreadable", {{"warning", *warning}});

    // The subscription is made here, before the launch is spawned, so it is in place before the
    // start can change the status.
    async::spawn_detached(inputs.executor, connection::watch_engine_status(
                                               engine->subscribe(), inputs.publish_status, log));
    // Detached, so setup goes on without waiting for the engine.
    async::spawn_detached(inputs.executor, launch_engine(engine));

    // The credential vault when it answers, else keys live in memory for this run.
    auto secrets = choose_secret_store();
    const bool keychain_available = secrets.keychain_available;
    // Neither store creates its folder: the first cache write does.
    icons::IconStoreConfig icon_config;
    icon_config.folder = *cache / "provider-icons";
    auto icons = icons::IconStore::create(std::move(icon_config), inputs.executor);
    library::LibraryStoreConfig library_config;
    library_config.folder = *cache / "query-library";
    auto library = library::LibraryStore::create(std::move(library_config), inputs.executor);
    auto history = std::make_shared<core::HistoryLog>(*data / "history.jsonl");

    auto state = std::make_shared<AppState>();
    state->engine = engine;
    state->settings = settings;
    state->icons = icons;
    state->library = library;
    state->history = history;
    // The move empties secrets.store; the code below must use state->secrets.
    state->secrets = std::move(secrets.store);
    auto commands = std::make_shared<ipc::AppServices>();
    commands->engine = engine_access(engine);
    commands->settings = settings_access(settings);
    commands->history = history_access(history);
    commands->icons = icons;
    commands->library = library;
    auto assistant = agent::runtime::new_agent_runtime(inputs.executor, engine);
    // Set before the assistant is handed to the chat services, which share this same object.
    assistant->agent_sessions_dir = *data / "agents" / "copilot";
    state->agent = assistant;
    const agent::backends::BackendEnvironment backend_environment{inputs.executor, {}, {}};
    // The values are matched by position, so their order must follow the fields of ChatServices.
    // The lambda captures the secret store's shared pointer and the environment by value because
    // it outlives this function, and it builds a backend from the inference settings passed to
    // that call.
    agent::runtime::ChatServices chat{
        settings,
        state->secrets,
        log,
        assistant,
        [secrets = state->secrets, backend_environment](const core::InferenceSettings& inference) {
            return agent::backends::build_backend(inference, *secrets, backend_environment);
        },
        agent::delegate::delegated_turn,
        agent::delegate::delegate_info};
    commands->agent =
        agent::service::runtime_agent_service(std::move(chat), keychain_available, inputs.blocking);
    // Both paths are asked of their owners instead of being put together again here, so a change
    // of location needs no second edit.
    commands->activity = core::file_activity_service(engine->audit_dir(), history->path());
    commands->log = log;
    commands->keychain_available = keychain_available;
    state->commands = std::move(commands);
    return state;
}

void handle_exit(const std::shared_ptr<AppState>& state,
                 const boost::asio::any_io_executor& executor) {
    // A null state means there is no engine to stop.
    if (!state)
        return;
    // The executor's threads must still be running, or this wait would never end; run_app
    // therefore shuts the runtime down afterwards.
    stop_engine_and_wait(*state->engine, executor);
}

}  // namespace vorlane::app
