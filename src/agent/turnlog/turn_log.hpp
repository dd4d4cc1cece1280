#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "agent/agent_types.hpp"
#include "core/app_log.hpp"
#include "core/settings.hpp"

namespace vorlane::agent::turnlog {

// Hands one event of a turn to the page (the `onEvent` channel of agent_send). Must not throw;
// a delivery that fails is lost.
using EventChannel = std::function<void(const AgentEvent& event)>;

// The sink of one chat turn. Every part of the turn reports through it, from several tasks at
// once; it passes each event to the channel in the order of its calls and copies notices and
// failed tool calls into the application log. Shared by agent_send, the turn and the turn's
// approval publisher.
class TurnLog {
  public:
    TurnLog(std::string backend, std::string model, core::SafetyMode mode,
            std::shared_ptr<core::AppLog> log, EventChannel channel);

    // Bookkeeping and the log record first, then the channel. Never fails.
    void emit(AgentEvent event);

    const std::string& backend() const { return backend_; }
    const std::string& model() const { return model_; }
    core::SafetyMode mode() const { return mode_; }

  private:
    // What is remembered of a started call until it finishes.
    struct OpenToolCall {
        std::string tool;
        std::optional<std::string> sql;
        std::optional<std::string> agent;
        nlohmann::json arguments;
    };
    void log_failed_call(const ToolCallFinished& finished, const std::optional<OpenToolCall>& open);

    std::string backend_;
    std::string model_;
    core::SafetyMode mode_;
    std::shared_ptr<core::AppLog> log_;
    EventChannel channel_;
    std::mutex open_mutex_;  // held for one insertion or removal only
    std::map<std::string, OpenToolCall> open_calls_;
};

}  // namespace vorlane::agent::turnlog
