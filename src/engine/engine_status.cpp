#include "engine/engine_status.hpp"

#include "core/json_write.hpp"

#include <nlohmann/json.hpp>

namespace vorlane::engine {

std::string_view engine_state_text(EngineState state) {
    switch (state) {
        case EngineState::Stopped:
            return "stopped";
        case EngineState::Starting:
            return "starting";
        case EngineState::Running:
            return "running";
        case EngineState::Failed:
            return "failed";
    }
    return "";
}

std::string write_engine_status(const EngineStatus& status) {
    auto text = [](const std::optional<std::string>& value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json record;
    record["state"] = std::string(engine_state_text(status.state));
    record["location"] = text(status.location);
    record["locationSource"] = text(status.location_source);
    record["version"] = text(status.version);
    record["endpoint"] = text(status.endpoint);
    record["dataFolder"] = text(status.data_folder);
    record["dataFolderSource"] = text(status.data_folder_source);
    record["dataFolderNote"] = text(status.data_folder_note);
    record["error"] = text(status.error);
    record["logTail"] = nlohmann::ordered_json::array();
    for (const auto& line : status.log_tail)
        record["logTail"].push_back(line);
    return core::to_compact_json(record);
}

}  // namespace vorlane::engine
