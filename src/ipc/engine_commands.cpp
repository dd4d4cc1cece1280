// engine_status, engine_restart, settings_get, settings_save.
#include <nlohmann/json.hpp>

#include "ipc/commands.hpp"

namespace vorlane::ipc {

CommandOutcome engine_status(CommandCall& call) {
    return call.state->engine->status_json();
}

CommandOutcome engine_restart(CommandCall& call) {
    return call.state->engine->restart_json();
}

CommandOutcome settings_get(CommandCall& call) {
    auto& settings = *call.state->settings;
    const auto warning = settings.warning();
    return R"({"settings":)" + settings.snapshot_json() + R"(,"warning":)" +
           (warning ? nlohmann::json(*warning).dump(-1, ' ', false,
                                                    nlohmann::json::error_handler_t::replace)
                    : std::string("null")) +
           "}";
}

CommandOutcome settings_save(CommandCall& call) {
    auto argument = call.args.record("settings");
    if (!argument)
        return fail(argument.error());
    auto& settings = *call.state->settings;
    auto paths = settings.read_engine_paths(**argument);
    if (!paths)
        return fail(call.args.invalid("settings", paths.error()));

    auto saved = settings.save_engine_paths(*paths);
    if (!saved)
        return command_failure(saved.error());
    // Only the three values the engine start reads warrant a restart.
    if (saved->paths != saved->before)
        (void)call.state->engine->restart_json();
    return std::move(saved->settings_json);
}

}  // namespace vorlane::ipc
