#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "agent/agent_types.hpp"
#include "agent/backends/build_backend.hpp"
#include "agent/backends/model_backend.hpp"
#include "agent/runtime/agent_runtime.hpp"
#include "agent/runtime/delegate_options.hpp"
#include "agent/turnlog/turn_log.hpp"
#include "core/app_log.hpp"
#include "core/secret_store.hpp"
#include "core/settings_store.hpp"

namespace vorlane::agent::runtime {

// Builds the model backend for one message from the chat settings (reading its API key from the
// secret store): the store's error, or the InferenceError of a backend that cannot be made.
using BackendBuilder =
    std::function<Result<std::shared_ptr<backends::ModelBackend>, backends::BuildBackendError>(
        const core::InferenceSettings& inference)>;

// Carries one turn of the delegated agent (it takes the turn lock itself).
using DelegatedTurn = std::function<boost::asio::awaitable<Result<TurnSummary, core::IpcError>>(
    AgentRuntime& runtime, DelegateOptions options, core::SafetyMode mode, std::string text,
    std::shared_ptr<turnlog::TurnLog> sink)>;

// Opens a delegated session only to read what the agent says of itself, then ends it: `program`
// is the location to try (PATH is searched without it), `settings` a snapshot. Takes no lock.
using DelegateInfoQuery =
    std::function<boost::asio::awaitable<Result<DelegateInfo, core::IpcError>>(
        AgentRuntime& runtime, std::optional<std::string> program, core::Settings settings)>;

// What agent_send works with; every part is required.
struct ChatServices {
    ChatServices(std::shared_ptr<core::SettingsStore> settings_store,
                 std::shared_ptr<core::SecretStore> secret_store,
                 std::shared_ptr<core::AppLog> app_log, std::shared_ptr<AgentRuntime> agent_runtime,
                 BackendBuilder backend_builder, DelegatedTurn delegated,
                 DelegateInfoQuery delegate_query)
        : settings(std::move(settings_store)),
          secrets(std::move(secret_store)),
          log(std::move(app_log)),
          runtime(std::move(agent_runtime)),
          build_backend(std::move(backend_builder)),
          delegated_turn(std::move(delegated)),
          delegate_info(std::move(delegate_query)) {}

    std::shared_ptr<core::SettingsStore> settings;
    std::shared_ptr<core::SecretStore> secrets;
    std::shared_ptr<core::AppLog> log;
    std::shared_ptr<AgentRuntime> runtime;
    BackendBuilder build_backend;
    DelegatedTurn delegated_turn;
    DelegateInfoQuery delegate_info;
};

// One message of the operator: reads the settings once, builds the turn's sink on `channel`,
// runs the turn on the model path or the delegated path, and writes turn_finished or
// turn_failed. Fails at once, with nothing sent or logged, when no backend is configured.
boost::asio::awaitable<Result<TurnSummary, core::IpcError>> agent_send(
    const ChatServices& services, std::string text, turnlog::EventChannel channel);

}  // namespace vorlane::agent::runtime
