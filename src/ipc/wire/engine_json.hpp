#pragma once

#include <nlohmann/json.hpp>

#include "core/settings.hpp"
#include "engine/engine_status.hpp"

// The page's JSON of the engine status and the settings.
namespace vorlane::ipc::wire {

// Every key present in field order, absent texts as null.
nlohmann::ordered_json engine_status_json(const engine::EngineStatus& status);

// {"settings": {...}, "warning": text or null}, the settings in their file form.
nlohmann::ordered_json settings_view_json(const core::Settings& settings,
                                          const std::optional<std::string>& warning);

}  // namespace vorlane::ipc::wire
