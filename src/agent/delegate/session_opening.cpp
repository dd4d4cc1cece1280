#include "agent/delegate/session_opening.hpp"

#include "agent/acp/acp_connection.hpp"
#include "agent/acp/delegate_texts.hpp"
#include "agent/acp/start_failures.hpp"
#include "agent/copilot/agent_launch.hpp"
#include "agent/copilot/cli_location.hpp"
#include "agent/delegate/json_lookup.hpp"
#include "async/race.hpp"
#include "base/errno_text.hpp"
#include "connection/engine_handle.hpp"
#include "core/private_files.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"

#include <fmt/format.h>

#include <cstdlib>

// GCC 12 reports Asio's coroutine-frame allocator as mismatched new/delete in the larger coroutines
// below; the pair is Asio's own operator new and delete, so the warning is a false positive.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace vorlane::agent::delegate {

namespace asio = boost::asio;
using nlohmann::json;

namespace {

constexpr std::uint64_t kProtocolVersion = 1;

core::IpcError agent_error(std::string text) {
    return core::IpcError::agent(std::move(text));
}

std::string shown(const std::filesystem::path& path) {
    return core::to_valid_utf8(path.native());
}

std::optional<std::string> path_variable() {
    const char* value = std::getenv("PATH");
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// Sends one request of the handshake and waits for it within `limit`.
asio::awaitable<Result<Result<json, acp::AcpError>, async::TimedOut>> timed_request(
    std::shared_ptr<acp::AcpConnection> connection, std::string method, json params,
    std::chrono::seconds limit) {
    auto exchange = connection->request(std::move(method), std::move(params));
    auto outcome = co_await async::with_timeout(std::move(exchange), limit);
    co_return outcome;
}

// The protocol message's parenthesis: the reported number, or "none".
std::optional<std::string> protocol_mismatch(const json& result) {
    const auto* version = member(result, "protocolVersion");
    if (version == nullptr || !version->is_number_unsigned())
        return std::string(texts::kNoProtocolVersion);
    const auto number = version->get<std::uint64_t>();
    if (number == kProtocolVersion)
        return std::nullopt;
    return std::to_string(number);
}

// The start failure for `error`; after the agent's end, once its last words are in the tail.
asio::awaitable<core::IpcError> start_failure(acp::AcpConnection& connection,
                                              const acp::AcpError& error,
                                              const DelegateLimits& limits) {
    if (error.kind == acp::AcpError::Kind::Closed)
        co_await connection.settle(limits.exit_settle);
    const auto& agent = copilot_agent();
    co_return acp::agent_start_error(agent.name, agent.sign_in_hint, error, connection);
}

}  // namespace

json initialize_params(const DelegateAgent& agent) {
    json capabilities = {{"fs", {{"readTextFile", false}, {"writeTextFile", false}}},
                         {"terminal", false}};
    if (!agent.events.empty())
        capabilities["_meta"] = {{agent.vendor_namespace, {{"events", agent.events}}}};
    return {{"clientCapabilities", std::move(capabilities)},
            {"clientInfo",
             {{"name", "vorlane-workbench"}, {"title", "Vorlane Workbench"}, {"version", "0.1.0"}}},
            {"protocolVersion", kProtocolVersion}};
}

namespace {

// The agent process, started through the engine handle, and how many engine tools it was given.
struct StartedAgent {
    platform::PipedChild process;
    std::uint64_t tool_count = 0;
};

// Steps before the agent speaks: folders, the CLI, the engine's tools, the launch.
asio::awaitable<Result<StartedAgent, core::IpcError>> start_agent(
    const DelegateEnvironment& environment, const DelegateOptions& options, core::SafetyMode mode,
    const std::filesystem::path& workspace) {
    const auto& sessions = *environment.sessions_folder;
    if (auto error = core::create_private_folders(workspace))
        co_return fail(agent_error(fmt::format(fmt::runtime(texts::kSessionsFolderNotCreated),
                                               shown(workspace), base::errno_text(error.value()))));

    auto program = copilot::locate_cli(options.program, path_variable());
    if (!program)
        co_return fail(std::move(program).error());

    auto listing = environment.list_engine_tools();
    auto listed = co_await std::move(listing);
    if (!listed)
        co_return fail(std::move(listed).error());
    std::vector<std::string> tool_names;
    for (const auto& name : *listed)
        tool_names.push_back(fmt::format("{}-{}", copilot::kEngineServerName, name));

    copilot::LaunchPlan plan{
        sessions / fmt::format("mcp-config-{}.json", core::safety_mode_text(mode)), *program,
        std::move(tool_names), workspace, options.subagents};
    auto launcher = copilot::prepare_agent_launch(std::move(plan), copilot_agent().name);
    auto launch = environment.engine->mcp_launch(mode, std::move(launcher));
    auto process = co_await std::move(launch);
    if (!process)
        co_return fail(std::move(process).error());
    co_return StartedAgent{std::move(*process), listed->size()};
}

// initialize and session/new: the session's id, version and models.
asio::awaitable<Result<DelegateSession, core::IpcError>> handshake(
    std::shared_ptr<acp::AcpConnection> connection, acp::MessageReceiver incoming,
    const std::filesystem::path& workspace, const DelegateLimits& limits) {
    const auto& agent = copilot_agent();
    const auto limit = limits.handshake;
    auto initialize = timed_request(connection, "initialize", initialize_params(agent), limit);
    auto initialized = co_await std::move(initialize);
    if (!initialized)
        co_return fail(
            acp::agent_timeout_error(agent.name, texts::kActionAnswer, limit, *connection));
    if (!*initialized) {
        auto failure = co_await start_failure(*connection, initialized->error(), limits);
        co_return fail(std::move(failure));
    }
    const json& init = **initialized;
    if (auto mismatch = protocol_mismatch(init))
        co_return fail(
            agent_error(fmt::format(fmt::runtime(texts::kProtocolVersion), agent.name, *mismatch)));
    auto version = string_at(init, "/agentInfo/version").value_or("");

    if (!core::is_valid_utf8(workspace.native()))
        co_return fail(agent_error(
            fmt::format(fmt::runtime(texts::kFolderNotUnicode), agent.name, shown(workspace))));
    json new_session = {{"cwd", workspace.native()}, {"mcpServers", json::array()}};
    auto open = timed_request(connection, "session/new", std::move(new_session), limit);
    auto opened = co_await std::move(open);
    if (!opened)
        co_return fail(
            acp::agent_timeout_error(agent.name, texts::kActionOpenSession, limit, *connection));
    if (!*opened) {
        auto failure = co_await start_failure(*connection, opened->error(), limits);
        co_return fail(std::move(failure));
    }
    const json& created = **opened;
    auto session_id = string_member(created, "sessionId");
    if (!session_id)
        co_return fail(
            agent_error(fmt::format(fmt::runtime(texts::kSessionWithoutId), agent.name)));

    DelegateSession session{std::move(*session_id),
                            std::move(version),
                            read_available_models(created),
                            string_at(created, "/models/currentModelId"),
                            std::move(connection),
                            std::move(incoming),
                            agent};
    co_return session;
}

// session/set_config_option for a model that is not blank; the session then uses it.
asio::awaitable<Result<void, core::IpcError>> select_model(DelegateSession& session,
                                                           const std::string& model,
                                                           const DelegateLimits& limits) {
    const auto& agent = session.agent;
    const auto limit = limits.handshake;
    json choice = {{"configId", "model"}, {"sessionId", session.session_id}, {"value", model}};
    auto choose =
        timed_request(session.connection, "session/set_config_option", std::move(choice), limit);
    auto chosen = co_await std::move(choose);
    if (!chosen)
        co_return fail(acp::agent_timeout_error(agent.name, texts::kActionChooseModel, limit,
                                                *session.connection));
    if (!*chosen) {
        const auto& error = chosen->error();
        if (error.kind != acp::AcpError::Kind::Remote) {
            auto failure = co_await start_failure(*session.connection, error, limits);
            co_return fail(std::move(failure));
        }
        co_return fail(agent_error(fmt::format(fmt::runtime(texts::kModelRefused), agent.name,
                                               model, acp::remote_message(error))));
    }
    session.current_model = model;
    co_return Result<void, core::IpcError>();
}

}  // namespace

asio::awaitable<Result<DelegateSession, core::IpcError>> open_delegate_session(
    const DelegateEnvironment& environment, DelegateOptions options, core::SafetyMode mode) {
    if (!environment.sessions_folder)
        co_return fail(agent_error(std::string(texts::kNoSessionsFolder)));
    const auto workspace = *environment.sessions_folder / "workspace";
    auto starting = start_agent(environment, options, mode, workspace);
    auto started = co_await std::move(starting);
    if (!started)
        co_return fail(std::move(started).error());

    auto opened = acp::AcpConnection::connect(environment.executor, std::move(started->process));
    auto shaking = handshake(std::move(opened.connection), std::move(opened.incoming), workspace,
                             environment.limits);
    auto session = co_await std::move(shaking);
    if (!session)
        co_return fail(std::move(session).error());
    session->subagents = options.subagents;
    session->tool_count = started->tool_count;

    const auto model =
        options.model ? std::string(core::trim_white_space(*options.model)) : std::string();
    if (!model.empty()) {
        auto selecting = select_model(*session, model, environment.limits);
        auto selected = co_await std::move(selecting);
        if (!selected)
            co_return fail(std::move(selected).error());
    }
    co_return std::move(*session);
}

}  // namespace vorlane::agent::delegate
