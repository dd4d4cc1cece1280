// engine_status, engine_restart, settings_get, settings_save.
#include <nlohmann/json.hpp>

#include "core/json_write.hpp"
#include "ipc/commands.hpp"
#include "ipc/wire/engine_json.hpp"

namespace vorlane::ipc {

Task<CommandOutcome> engine_status(CommandCall& call) {
    co_return core::to_compact_json(wire::engine_status_json(call.state->engine->status()));
}

Task<CommandOutcome> engine_restart(CommandCall& call) {
    auto status = co_await call.state->engine->restart();
    co_return core::to_compact_json(wire::engine_status_json(status));
}

Task<CommandOutcome> settings_get(CommandCall& call) {
    auto& settings = *call.state->settings;
    const auto warning = settings.warning();
    co_return core::to_compact_json(wire::settings_view_json(settings.snapshot(), warning));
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
        (void)co_await call.state->engine->restart();
    co_return core::to_compact_json(core::settings_json(saved->stored));
}

}  // namespace vorlane::ipc
