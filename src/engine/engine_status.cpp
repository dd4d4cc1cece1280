/*
 * Maps each engine state to a fixed lowercase word; the empty string after the switch covers a
 * value outside the four enumerators.
 */
#include "engine/engine_status.hpp"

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

}  // namespace vorlane::engine
