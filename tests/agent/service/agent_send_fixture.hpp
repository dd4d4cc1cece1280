#pragma once

// agent_send through the dispatcher as the application wires the assistant's commands, on the
// engine double's MCP-server mode, with the scripted model or another backend builder.

#include <fstream>

#include "../../ipc/fake_shell.hpp"
#include "../support/runtime_fixture.hpp"
#include "agent/backends/build_backend.hpp"
#include "agent/delegate/runtime_hookup.hpp"
#include "agent/service/agent_commands.hpp"
#include "core/activity.hpp"
#include "core/app_log.hpp"

namespace vorlane::agent::testing {

class AgentSendTest : public RuntimeTest {
  protected:
    // The commands on a Gemini backend with a stored key; `builder` makes each turn's backend
    // (the scripted model when empty).
    void wire(core::SafetyMode mode, rt::BackendBuilder builder = {}) {
        set_settings([mode](core::Settings& s) {
            s.safety_mode = mode;
            s.inference = core::InferenceSettings{core::BackendKind::Gemini, " m ", {}, {}, false};
        });
        ASSERT_TRUE(secrets->set("inference.gemini.api_key", "secret-key"));
        if (!builder)
            builder = [this](const core::InferenceSettings& inference)
                -> Result<std::shared_ptr<backends::ModelBackend>, backends::BuildBackendError> {
                models_seen.push_back(inference.model);
                return std::shared_ptr<backends::ModelBackend>(backend);
            };
        install_agent(std::move(builder));
    }

    // The assistant's commands as the application wires them, each turn's model backend made by
    // `builder`.
    void install_agent(rt::BackendBuilder builder) {
        rt::ChatServices chat{settings,
                              secrets,
                              log,
                              assistant,
                              std::move(builder),
                              delegate::delegated_turn,
                              delegate::delegate_info};
        shell.state->agent =
            service::runtime_agent_service(std::move(chat), false, runtime.blocking_executor());
        shell.state->activity =
            core::file_activity_service(engine->audit_dir(), dir / "history.jsonl");
    }

    // The application's backend builder: the real backends, their transfers on the runtime.
    rt::BackendBuilder real_backends() {
        const backends::BackendEnvironment environment{runtime.executor(), {}, {}};
        return [this, environment](const core::InferenceSettings& inference) {
            return backends::build_backend(inference, *secrets, environment);
        };
    }

    std::vector<std::string> log_lines() {
        std::vector<std::string> lines;
        std::ifstream file(dir / "app.log");
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    ipc::testing::FakeShell shell;
    std::shared_ptr<core::MemorySecretStore> secrets = std::make_shared<core::MemorySecretStore>();
    std::shared_ptr<core::AppLog> log = std::make_shared<core::AppLog>(dir / "app.log");
    std::vector<std::string> models_seen;
};

// The "event" member of a channel message ("channel N {...}").
inline std::string event_of(const std::string& message) {
    auto json = nlohmann::json::parse(message.substr(message.find('{')));
    return json.value("event", "");
}

}  // namespace vorlane::agent::testing
