#include "agent/service/agent_commands.hpp"

#include <boost/asio/post.hpp>

#include "agent/agent_texts.hpp"
#include "agent/backends/backend_catalogue.hpp"
#include "agent/backends/base_address.hpp"
#include "core/white_space.hpp"
#include "platform/free_memory.hpp"

namespace vorlane::agent::service {

namespace {

using core::IpcError;

// The settings with no chat backend chosen. A function of its own: inlined into the coroutine,
// GCC 12 warns that the emptied backend may be read uninitialized when the settings move.
core::Settings without_inference(core::Settings settings) {
    settings.inference = std::nullopt;
    return settings;
}

class RuntimeAgent final : public AgentService {
  public:
    RuntimeAgent(runtime::ChatServices services, bool keychain_available,
                 boost::asio::any_io_executor blocking)
        : services_(std::move(services)),
          keychain_available_(keychain_available),
          blocking_(std::move(blocking)) {}

    Task<Result<TurnSummary, IpcError>> send(
        std::string text, std::function<void(const AgentEvent&)> on_event) override {
        auto summary =
            co_await runtime::agent_send(services_, std::move(text), std::move(on_event));
        // What the turn's requests and replies held is free now.
        give_back_memory();
        if (!summary)
            co_return fail(std::move(summary.error()));
        co_return std::move(*summary);
    }

    bool stop() override { return services_.runtime->stop_turn(); }

    Task<void> reset() override { co_await forget_conversation(); }

    bool approve(const std::string& approval_id, ApprovalDecision decision) override {
        return services_.runtime->approval_state()->resolve_approval(approval_id, decision);
    }

    AgentConfigView config() override {
        return backends::backend_catalogue(*services_.settings, *services_.secrets,
                                           keychain_available_);
    }

    Task<Result<AgentConfigView, IpcError>> save_config(
        core::InferenceSettings inference, std::optional<std::string> api_key) override {
        // Refused before anything is stored: no request could ever be sent there.
        if (auto refusal = backends::plain_http_refusal(inference))
            co_return fail(IpcError::settings(std::move(*refusal)));
        if (api_key) {
            const auto key = core::trim_white_space(*api_key);
            const auto name = core::api_key_name(inference.kind);
            if (!key.empty() && name) {
                auto stored = services_.secrets->set(*name, key);
                if (!stored)
                    co_return fail(std::move(stored.error()));
            }
        }
        auto saved = core::update_settings(*services_.settings, [&](core::Settings settings) {
            settings.inference = inference;
            return settings;
        });
        if (!saved)
            co_return fail(std::move(saved.error()));
        co_await forget_conversation();
        co_return config();
    }

    Task<Result<AgentConfigView, IpcError>> clear_config() override {
        const auto current = core::settings_snapshot(*services_.settings);
        if (current.inference) {
            if (auto name = core::api_key_name(current.inference->kind)) {
                auto removed = services_.secrets->remove(*name);
                if (!removed)
                    co_return fail(std::move(removed.error()));
            }
        }
        auto saved = core::update_settings(*services_.settings, without_inference);
        if (!saved)
            co_return fail(std::move(saved.error()));
        co_await forget_conversation();
        co_return config();
    }

    Result<core::SafetyMode, IpcError> set_safety_mode(core::SafetyMode mode) override {
        auto stored = core::update_settings(*services_.settings, [&](core::Settings settings) {
            settings.safety_mode = mode;
            return settings;
        });
        if (!stored)
            return fail(std::move(stored.error()));
        return stored->safety_mode;
    }

    Task<Result<DelegateInfo, IpcError>> delegate_info(
        std::optional<std::string> program) override {
        auto asking = services_.delegate_info(*services_.runtime, std::move(program),
                                              core::settings_snapshot(*services_.settings));
        auto info = co_await std::move(asking);
        co_return info;
    }

  private:
    // Forgets the conversation and its sessions, then gives the memory they held back.
    Task<void> forget_conversation() {
        co_await runtime::reset_runtime(*services_.runtime);
        give_back_memory();
    }

    // Gives freed memory back to the system, on the blocking pool: after a flood of tools or calls
    // that takes a few hundred milliseconds, which no task thread should wait for.
    void give_back_memory() { boost::asio::post(blocking_, &platform::give_back_free_memory); }

    runtime::ChatServices services_;
    bool keychain_available_;
    boost::asio::any_io_executor blocking_;
};

}  // namespace

std::shared_ptr<AgentService> runtime_agent_service(runtime::ChatServices services,
                                                    bool keychain_available,
                                                    boost::asio::any_io_executor blocking) {
    return std::make_shared<RuntimeAgent>(std::move(services), keychain_available,
                                          std::move(blocking));
}

}  // namespace vorlane::agent::service
