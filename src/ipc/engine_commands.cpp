// engine_status, engine_restart, settings_get, settings_save.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

#include "core/json_write.hpp"
#include "ipc/commands.hpp"
#include "ipc/ipc_texts.hpp"
#include "ipc/wire/engine_json.hpp"
#include "ipc/wire/plain_json.hpp"

namespace vorlane::ipc {
namespace {

// The first of the three paths that holds a NUL, by its key: the engine would be started from, or
// given, the path cut at it while the status showed the whole text.
std::optional<std::string_view> field_with_nul(const EnginePaths& paths) {
    for (auto [key, value] :
         {std::pair{"enginePath", &paths.engine_path}, std::pair{"envFile", &paths.env_file},
          std::pair{"approot", &paths.approot}}) {
        if (*value && value->value().find('\0') != std::string::npos)
            return key;
    }
    return std::nullopt;
}

// The `settings` argument's engine paths, or the rejection of the argument.
Result<EnginePaths, Rejection> read_engine_paths(CommandCall& call) {
    auto argument = call.args.record("settings");
    if (!argument)
        return fail(argument.error());
    auto paths = call.state->settings->read_engine_paths(**argument);
    if (!paths)
        return fail(call.args.invalid("settings", paths.error()));
    if (const auto field = field_with_nul(*paths))
        return fail(call.args.invalid("settings", fmt::format(texts::kPathHoldsNul, *field)));
    return std::move(*paths);
}

}  // namespace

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
    auto paths = read_engine_paths(call);
    if (!paths)
        co_return fail(std::move(paths).error());
    auto& settings = *call.state->settings;
    auto saved = settings.save_engine_paths(*paths);
    if (!saved)
        co_return command_failure(saved.error());
    // Only the three values the engine start reads warrant a restart; its outcome reaches the
    // page through the status event.
    if (saved->paths != saved->before)
        (void)co_await call.state->engine->restart();
    co_return core::to_compact_json(wire::stored_settings_json(saved->stored));
}

}  // namespace vorlane::ipc
