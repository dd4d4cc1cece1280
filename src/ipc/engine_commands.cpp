// engine_status, engine_restart, settings_get, settings_save.
#include <nlohmann/json.hpp>

#include "ipc/commands.hpp"

namespace vorlane::ipc {

Task<CommandOutcome> engine_status(CommandCall& call) {
    co_return call.state->engine->status_json();
}

Task<CommandOutcome> engine_restart(CommandCall& call) {
    co_return co_await call.state->engine->restart_json();
}

Task<CommandOutcome> settings_get(CommandCall& call) {
    auto& settings = *call.state->settings;
    const auto warning = settings.warning();
    co_return R"({"settings":)" + settings.snapshot_json() + R"(,"warning":)" +
        (warning ? nlohmann::json(*warning).dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace)
                 : std::string("null")) +
        "}";
}

Task<CommandOutcome> settings_save(CommandCall& call) {
    auto argument = call.args.record("settings");
    if (!argument)
        co_return fail(argument.error());
    auto& settings = *call.state->settings;
    auto paths = settings.read_engine_paths(**argument);
    if (!paths)
        co_return fail(call.args.invalid("settings", paths.error()));

    auto saved = settings.save_engine_paths(*paths);
    if (!saved)
        co_return command_failure(saved.error());
    // Only the three values the engine start reads warrant a restart; its outcome reaches the
    // page through the status event.
    if (saved->paths != saved->before)
        (void)co_await call.state->engine->restart_json();
    co_return std::move(saved->settings_json);
}

}  // namespace vorlane::ipc
