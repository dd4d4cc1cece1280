#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "agent/agent_types.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "core/settings.hpp"

namespace vorlane::agent {

template <typename T>
using Task = boost::asio::awaitable<T>;

// The assistant, as the commands reach it.
class AgentService {
  public:
    virtual ~AgentService() = default;

    // Runs one chat turn on `text`; `on_event` receives every event, in order, before the turn
    // ends. Fails with an Agent error when no turn can run.
    virtual Task<Result<TurnSummary, core::IpcError>> send(
        std::string text, std::function<void(const AgentEvent&)> on_event) = 0;
    // Asks the running turn to stop; false when none runs.
    virtual bool stop() = 0;
    // Ends the conversation and its sessions.
    virtual Task<void> reset() = 0;
    // Answers the pending approval `approval_id`; false when there is none of that id.
    virtual bool approve(const std::string& approval_id, ApprovalDecision decision) = 0;

    virtual AgentConfigView config() = 0;
    // Stores the backend choice and, when given, its API key.
    virtual Task<Result<AgentConfigView, core::IpcError>> save_config(
        core::InferenceSettings inference, std::optional<std::string> api_key) = 0;
    virtual Task<Result<AgentConfigView, core::IpcError>> clear_config() = 0;
    // Stores the safety mode; the mode as stored, or the Settings error of the save.
    virtual Result<core::SafetyMode, core::IpcError> set_safety_mode(core::SafetyMode mode) = 0;
    // Starts the delegated agent's program (`program`, or the one found on PATH when it is
    // absent or blank) to ask it for its version and models.
    virtual Task<Result<DelegateInfo, core::IpcError>> delegate_info(
        std::optional<std::string> program) = 0;
};

}  // namespace vorlane::agent
