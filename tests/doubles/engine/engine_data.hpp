// What both serving modes of the double answer from.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "demo_database.hpp"
#include "registry.hpp"

namespace vorlane::double_engine {

struct EngineData {
    Registry registry;                       // the built-in fixture, its installed set kept
    std::unique_ptr<DemoDatabase> database;  // the demo tables
};

// The registry (its installed set saved under `approot`) and the demo database; nothing when
// either cannot be built, the reason written to standard error.
std::optional<EngineData> open_engine_data(const std::filesystem::path& approot);

}  // namespace vorlane::double_engine
