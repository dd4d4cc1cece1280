/*
 * Builds the local engine handle and joins its two halves: the lifecycle, which starts and stops
 * the engine, and the runner, which executes statements against it. Status, start and stop calls
 * go to the lifecycle, statement calls to the runner. The halves reach each other through
 * callbacks set in create(): the runner asks for the running engine, and the lifecycle closes the
 * runner's idle session. MCP launches take the engine facts the lifecycle shares, build a command
 * and spawn it in the lifecycle's job.
 */
#include "connection/local_engine.hpp"

#include "base/errno_text.hpp"
#include "connection/connection_texts.hpp"
#include "connection/readiness_probe.hpp"
#include "core/private_files.hpp"
#include "engine/display_path.hpp"
#include "engine/engine_lifecycle.hpp"
#include "query/statement_runner.hpp"

#include <fmt/format.h>

namespace vorlane::connection {

namespace asio = boost::asio;

namespace {

core::EnginePaths engine_settings_of(const core::SettingsStore* store) {
    // A missing store gives default paths, so callers need no null check.
    if (store == nullptr)
        return {};
    return core::settings_snapshot(*store);
}

}  // namespace

Result<std::shared_ptr<LocalEngine>, core::IpcError> LocalEngine::create(
    asio::any_io_executor executor, LocalEngineConfig config) {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<LocalEngine> handle(new LocalEngine(executor, std::move(config)));
    auto& cfg = handle->config_;
    // The handle owns the runner, so a shared pointer captured here would form a cycle and neither
    // would be freed. The lookup yields nothing once the handle is gone or while lifecycle_ is
    // still unset, and as it happens on each call, it follows a restarted engine.
    handle->runner_ = std::make_unique<query::StatementRunner>(
        [shared_of = std::weak_ptr<LocalEngine>(handle)]() -> std::optional<engine::RunningEngine> {
            auto self = shared_of.lock();
            if (!self || !self->lifecycle_)
                return std::nullopt;
            return self->lifecycle_->shared()->running.get();
        },
        cfg.connect_limits);

    engine::LifecycleConfig lifecycle;
    lifecycle.data_folders = cfg.data_folders;
    lifecycle.limits = cfg.limits;
    // Captures the store, not a snapshot, so each call reads the settings as they are then.
    lifecycle.settings = [store = cfg.settings] { return engine_settings_of(store.get()); };
    lifecycle.discovery = cfg.discovery;
    lifecycle.probe = cfg.probe ? cfg.probe : wire_readiness_probe();
    // A raw pointer suffices because the destructor ends the lifecycle before the runner.
    lifecycle.close_idle_session = [runner = handle->runner_.get()] {
        runner->close_idle_session();
    };
    auto created = engine::EngineLifecycle::create(executor, std::move(lifecycle));
    // Returning here drops the handle with lifecycle_ still null, which the destructor's reset
    // accepts.
    if (!created)
        return fail(core::IpcError::internal(created.error()));
    handle->lifecycle_ = std::move(*created);
    return handle;
}

LocalEngine::LocalEngine(asio::any_io_executor executor, LocalEngineConfig config)
    : executor_(std::move(executor)), config_(std::move(config)) {}

LocalEngine::~LocalEngine() {
    // The lifecycle's stop step reaches into the runner: end the lifecycle (and its children)
    // first.
    lifecycle_.reset();
    runner_.reset();
}

engine::EngineStatus LocalEngine::status() const {
    return lifecycle_->status();
}

async::WatchReceiver<engine::EngineStatus> LocalEngine::subscribe() const {
    return lifecycle_->subscribe();
}

asio::awaitable<engine::EngineStatus> LocalEngine::start() {
    // Not a coroutine: the lifecycle's awaitable is handed straight to the caller, with no extra
    // frame.
    return lifecycle_->start();
}

asio::awaitable<engine::EngineStatus> LocalEngine::restart() {
    return lifecycle_->start();
}

asio::awaitable<void> LocalEngine::stop() {
    return lifecycle_->stop();
}

asio::awaitable<Result<query::RunSummary, core::IpcError>> LocalEngine::run(
    std::string run_id, std::string sql, query::QueryEventSink sink, query::ReadPace pace) {
    return runner_->run(std::move(run_id), std::move(sql), std::move(sink), std::move(pace));
}

bool LocalEngine::abandon(std::string_view run_id) {
    return runner_->abandon(run_id);
}

asio::awaitable<Result<query::QueryResult, core::IpcError>> LocalEngine::query_once(
    std::string sql) {
    return runner_->query_once(std::move(sql));
}

std::optional<std::filesystem::path> LocalEngine::audit_dir() const {
    // Always engaged here, even if the configured path is empty.
    return config_.audit_folder;
}

Result<platform::ChildCommand, core::IpcError> LocalEngine::build_mcp_command(
    core::SafetyMode mode) const {
    const auto info = lifecycle_->shared()->info.get();
    if (!info)
        return fail(core::IpcError::engine_not_running());
    // A truthy result means failure, the reverse of a Result. Checking for the engine first means
    // no folder is created when there is none.
    if (auto error = core::create_private_folders(config_.audit_folder)) {
        return fail(core::IpcError::agent(fmt::format(texts::kAuditFolderFailed,
                                                      engine::display_path(config_.audit_folder),
                                                      base::errno_text(error.value()))));
    }
    // The environment file as set now, not as the running engine was started with.
    const auto settings = engine_settings_of(config_.settings.get());
    return platform::ChildCommand{
        info->executable,
        engine::mcp_arguments(info->data_folder, settings.env_file, core::safety_mode_text(mode),
                              config_.audit_folder),
        info->data_folder};
}

Result<platform::PipedChild, core::IpcError> LocalEngine::start_piped(
    const platform::ChildCommand& command) {
    auto started = platform::spawn_piped(lifecycle_->job(), executor_, command);
    if (!started)
        return fail(core::IpcError::agent(std::move(started).error().text));
    return std::move(*started);
}

asio::awaitable<Result<platform::PipedChild, core::IpcError>> LocalEngine::mcp_process(
    core::SafetyMode mode) {
    // Nothing is awaited in this body, so folder creation and spawning run in one go on the thread
    // that awaits it.
    auto command = build_mcp_command(mode);
    if (!command)
        co_return fail(std::move(command).error());
    co_return start_piped(*command);
}

asio::awaitable<Result<platform::PipedChild, core::IpcError>> LocalEngine::mcp_launch(
    core::SafetyMode mode, AgentLauncher launcher) {
    auto command = build_mcp_command(mode);
    if (!command)
        co_return fail(std::move(command).error());
    // Reached only with a built command, which the launcher takes over; what it returns is what
    // gets started, and its own error passes through unchanged.
    auto launch = launcher(std::move(*command));
    launcher = nullptr;  // called at most once, released right after
    if (!launch)
        co_return fail(std::move(launch).error());
    co_return start_piped(*launch);
}

}  // namespace vorlane::connection
