#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::engine {

enum class EngineState { Stopped, Starting, Running, Failed };

// "stopped", "starting", "running", "failed".
std::string_view engine_state_text(EngineState state);

// What the interface is told about the engine; fields in their JSON order.
struct EngineStatus {
    EngineState state = EngineState::Stopped;
    std::optional<std::string> location;
    std::optional<std::string> location_source;
    std::optional<std::string> version;
    std::optional<std::string> endpoint;
    std::optional<std::string> data_folder;
    std::optional<std::string> data_folder_source;
    std::optional<std::string> data_folder_note;
    std::optional<std::string> error;
    std::vector<std::string> log_tail;

    friend bool operator==(const EngineStatus&, const EngineStatus&) = default;
};

}  // namespace vorlane::engine
