/*
 * Implements the agent service without a runtime behind it. Sending, changing the backend
 * configuration and asking about a delegate fail with the same message, while reading the
 * configuration and setting the safety mode work on the stores passed in.
 */
#include "agent/unavailable_agent.hpp"

#include "agent/agent_texts.hpp"

namespace vorlane::agent {
namespace {

using core::IpcError;

class UnavailableAgent final : public AgentService {
  public:
    // Both stores must be non-null, since config dereferences them unchecked.
    UnavailableAgent(std::shared_ptr<core::SettingsStore> settings,
                     std::shared_ptr<core::SecretStore> secrets, bool keychain_available)
        : settings_(std::move(settings)),
          secrets_(std::move(secrets)),
          keychain_available_(keychain_available) {}

    // The text and the event callback are ignored, so the caller learns of the refusal from the
    // result alone and gets no events.
    Task<Result<TurnSummary, IpcError>> send(std::string,
                                             std::function<void(AgentEvent)>) override {
        co_return fail(IpcError::agent(texts::kNotAvailable));
    }
    // False tells the caller that there was no turn to stop; approve answers the same way for
    // whatever id it is given.
    bool stop() override { return false; }
    Task<void> reset() override { co_return; }
    bool approve(const std::string&, ApprovalDecision) override { return false; }

    AgentConfigView config() override {
        return backends::backend_catalogue(*settings_, *secrets_, keychain_available_);
    }

    // Fails before touching either store, so neither the settings nor the key is kept.
    Task<Result<AgentConfigView, IpcError>> save_config(core::InferenceSettings,
                                                        std::optional<std::string>) override {
        co_return fail(IpcError::agent(texts::kNotAvailable));
    }
    Task<Result<AgentConfigView, IpcError>> clear_config() override {
        co_return fail(IpcError::agent(texts::kNotAvailable));
    }

    Result<core::SafetyMode, IpcError> set_safety_mode(core::SafetyMode mode) override {
        // Changes the one field on the settings handed in and returns them whole, which keeps the
        // other settings as they were.
        auto stored = core::update_settings(*settings_, [&](core::Settings settings) {
            settings.safety_mode = mode;
            return settings;
        });
        if (!stored)
            return fail(stored.error());
        // Answers with the mode from the stored settings, not with the argument.
        return stored->safety_mode;
    }

    Task<Result<DelegateInfo, IpcError>> delegate_info(std::optional<std::string>) override {
        co_return fail(IpcError::agent(texts::kNotAvailable));
    }

  private:
    std::shared_ptr<core::SettingsStore> settings_;
    std::shared_ptr<core::SecretStore> secrets_;
    bool keychain_available_;
};

}  // namespace

std::shared_ptr<AgentService> unavailable_agent_service(
    std::shared_ptr<core::SettingsStore> settings, std::shared_ptr<core::SecretStore> secrets,
    bool keychain_available) {
    return std::make_shared<UnavailableAgent>(std::move(settings), std::move(secrets),
                                              keychain_available);
}

}  // namespace vorlane::agent
