/*
 * Builds the page's JSON for the engine status and the settings. The local helper `text` turns
 * absent optional texts into null, so their keys stay in place.
 */
#include "ipc/wire/engine_json.hpp"

namespace vorlane::ipc::wire {
namespace {

using ordered = nlohmann::ordered_json;

ordered text(const std::optional<std::string>& value) {
    return value ? ordered(*value) : ordered(nullptr);
}

}  // namespace

ordered engine_status_json(const engine::EngineStatus& status) {
    // Starts as null and becomes an object at the first assignment; the assignments' order is the
    // key order.
    ordered record;
    record["state"] = std::string(engine::engine_state_text(status.state));
    record["location"] = text(status.location);
    record["locationSource"] = text(status.location_source);
    record["version"] = text(status.version);
    record["endpoint"] = text(status.endpoint);
    record["dataFolder"] = text(status.data_folder);
    record["dataFolderSource"] = text(status.data_folder_source);
    record["dataFolderNote"] = text(status.data_folder_note);
    record["error"] = text(status.error);
    record["logTail"] = status.log_tail;
    return record;
}

ordered settings_view_json(const core::Settings& settings,
                           const std::optional<std::string>& warning) {
    // The warning sits beside the settings, so the settings object itself stays in its own form.
    return {{"settings", core::settings_json(settings)}, {"warning", text(warning)}};
}

}  // namespace vorlane::ipc::wire
