#pragma once

// The names of the events broadcast to the page (channel messages name theirs in their encoders).
namespace vorlane::ipc::wire {

// Carries each new engine status.
inline constexpr const char* kEngineStatusEvent = "engine-status";

}  // namespace vorlane::ipc::wire
