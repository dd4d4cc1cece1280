/*
 * Opens one delegated session in a fixed order: private workspace folder, CLI location, engine
 * tool listing, process launch, then the protocol exchange over the new process's streams. A step
 * that fails ends the coroutine with its error, so later steps can rely on what earlier ones
 * produced. The process moves from the launch step into the connection, and the connection then
 * moves into the returned session, which leaves one owner at a time. Requests to the agent share
 * one helper that applies the handshake limit and turns missing or failed answers into errors for
 * the user. The environment is held by reference across suspensions, so it must outlive the
 * coroutine.
 */
#include "agent/delegate/session_opening.hpp"

#include "agent/acp/acp_connection.hpp"
#include "agent/acp/delegate_texts.hpp"
#include "agent/acp/start_failures.hpp"
#include "agent/copilot/agent_launch.hpp"
#include "agent/copilot/cli_location.hpp"
#include "async/race.hpp"
#include "base/errno_text.hpp"
#include "connection/engine_handle.hpp"
#include "core/client_identity.hpp"
#include "core/json_lookup.hpp"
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

core::IpcError agent_error(std::string text) {
    return core::IpcError::agent(std::move(text));
}

// Path bytes need not be UTF-8 on this platform, so they are converted before they enter an error
// text.
std::string shown(const std::filesystem::path& path) {
    return core::to_valid_utf8(path.native());
}

// The value is copied because the pointer from getenv can be invalidated by a later change to the
// environment. An unset variable gives nullopt, while a variable set to nothing gives an empty
// string.
std::optional<std::string> path_variable() {
    const char* value = std::getenv("PATH");
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// The protocol message's parenthesis: the reported number, or "none".
std::optional<std::string> protocol_mismatch(const json& result) {
    const auto version = core::count_at(result, "/protocolVersion");
    if (!version)
        return std::string(texts::kNoProtocolVersion);
    // Nothing returned means the versions agree, so the caller treats any text as a failure. With
    // a supported version of 1, a reported 2 would give "2", and a missing or uncountable one the
    // fixed text.
    if (*version == acp::kProtocolVersion)
        return std::nullopt;
    return std::to_string(*version);
}

// What an error answer to a request of the opening means, when it is not a start failure.
using Refusal = std::function<core::IpcError(const acp::AcpError& error)>;

// One request of the opening, answered within the handshake limit: its result, or the Agent
// error naming `action` when no answer came in time, what `refused` makes of an error answer, or
// the start failure (after the agent's end, once its last words are in the tail).
asio::awaitable<Result<json, core::IpcError>> handshake_request(
    std::shared_ptr<acp::AcpConnection> connection, std::string method, json params,
    std::string_view action, DelegateLimits limits, Refusal refused = {}) {
    // The answer has two layers: the outer one is empty when the limit passed, and the inner one
    // holds either the result or the connection's error. The outer layer has to be tested first,
    // because the inner one doesn't exist after a timeout.
    const auto& agent = copilot_agent();
    auto exchange = connection->request(std::move(method), std::move(params));
    auto answered = co_await async::with_timeout(std::move(exchange), limits.handshake);
    if (!answered)
        co_return fail(acp::agent_timeout_error(agent.name, action, limits.handshake, *connection));
    if (*answered)
        co_return std::move(**answered);
    const auto& error = answered->error();
    // Only an error the agent itself sent reaches `refused`; a closed connection or another local
    // failure still becomes a start failure, even for requests that supply a handler.
    if (refused && error.kind == acp::AcpError::Kind::Remote)
        co_return fail(refused(error));
    // The error text below is built from the connection, so a closed one gets up to `exit_settle`
    // to collect the process's final output. Building it earlier could miss the lines that explain
    // the exit.
    if (error.kind == acp::AcpError::Kind::Closed)
        co_await connection->settle(limits.exit_settle);
    co_return fail(acp::agent_start_error(agent.name, agent.sign_in_hint, error, *connection));
}

}  // namespace

json initialize_params(const DelegateAgent& agent) {
    json capabilities = {{"fs", {{"readTextFile", false}, {"writeTextFile", false}}},
                         {"terminal", false}};
    // The vendor entry is left out entirely when there are no events to ask for, so such an agent
    // sees plain capabilities without `_meta`.
    if (!agent.events.empty())
        capabilities["_meta"] = {{agent.vendor_namespace, {{"events", agent.events}}}};
    return {{"clientCapabilities", std::move(capabilities)},
            {"clientInfo",
             {{"name", core::kClientName},
              {"title", "Vorlane Workbench"},
              {"version", core::kClientVersion}}},
            {"protocolVersion", acp::kProtocolVersion}};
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
    // Dereferenced without a test: open_delegate_session has already returned an error when the
    // folder is absent.
    const auto& sessions = *environment.sessions_folder;
    if (auto error = core::create_private_folders(workspace))
        co_return fail(agent_error(fmt::format(texts::kSessionsFolderNotCreated, shown(workspace),
                                               base::errno_text(error.value()))));

    auto program = copilot::locate_cli(options.program, path_variable());
    if (!program)
        co_return fail(std::move(program).error());

    auto listing = environment.list_engine_tools();
    auto listed = co_await std::move(listing);
    if (!listed)
        co_return fail(std::move(listed).error());
    std::vector<std::string> tool_names;
    // Each name gets the engine server's name and a hyphen in front, so a tool `query` on a server
    // `srv` becomes `srv-query`. The plain list is kept, since its size is the tool count returned
    // at the end.
    for (const auto& name : *listed)
        tool_names.push_back(fmt::format("{}-{}", copilot::kEngineServerName, name));

    // The configuration file's name contains the safety mode, so launches in different modes don't
    // write over each other's file. Launches in the same mode share one path.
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
    const std::filesystem::path& workspace, DelegateLimits limits) {
    const auto& agent = copilot_agent();
    // The connection pointer is copied into this request and the next, because it is still needed
    // for the finished session.
    auto initialize = handshake_request(connection, "initialize", initialize_params(agent),
                                        texts::kActionAnswer, limits);
    auto initialized = co_await std::move(initialize);
    if (!initialized)
        co_return fail(std::move(initialized).error());
    if (auto mismatch = protocol_mismatch(*initialized))
        co_return fail(agent_error(fmt::format(texts::kProtocolMismatch, agent.name, *mismatch)));
    // This points into `initialized`, which stays untouched in the coroutine frame until the text
    // is copied into the session below.
    const auto* version = core::string_at(*initialized, "/agentInfo/version");

    // The JSON library throws when it serializes a string that isn't valid UTF-8, so such a folder
    // is turned into an ordinary error before it goes into the request. The error shows the
    // converted path.
    if (!core::is_valid_utf8(workspace.native()))
        co_return fail(
            agent_error(fmt::format(texts::kFolderNotUnicode, agent.name, shown(workspace))));
    // The server list is empty because the engine's tool server is handed to the CLI at launch,
    // not through this request.
    json new_session = {{"cwd", workspace.native()}, {"mcpServers", json::array()}};
    auto open = handshake_request(connection, "session/new", std::move(new_session),
                                  texts::kActionOpenSession, limits);
    auto created = co_await std::move(open);
    if (!created)
        co_return fail(std::move(created).error());
    const auto* session_id = core::string_member(*created, "sessionId");
    if (session_id == nullptr)
        co_return fail(agent_error(fmt::format(texts::kSessionWithoutId, agent.name)));

    // The connection and receiver are moved only here, after both requests have been answered. An
    // earlier failure drops them with this coroutine's frame instead.
    DelegateSession session{*session_id,
                            version != nullptr ? *version : std::string(),
                            read_available_models(*created),
                            core::copy_of(core::string_at(*created, "/models/currentModelId")),
                            std::move(connection),
                            std::move(incoming),
                            agent};
    co_return session;
}

// session/set_config_option for a model that is not blank; the session then uses it.
asio::awaitable<Result<void, core::IpcError>> select_model(DelegateSession& session,
                                                           const std::string& model,
                                                           DelegateLimits limits) {
    json choice = {{"configId", "model"}, {"sessionId", session.session_id}, {"value", model}};
    // The agent is captured by reference, which holds because the session belongs to the caller
    // and outlives this request. The model is copied into the handler.
    Refusal refused = [&agent = session.agent, model](const acp::AcpError& error) {
        return agent_error(
            fmt::format(texts::kModelRefused, agent.name, model, acp::remote_message(error)));
    };
    auto choose =
        handshake_request(session.connection, "session/set_config_option", std::move(choice),
                          texts::kActionChooseModel, limits, std::move(refused));
    auto chosen = co_await std::move(choose);
    if (!chosen)
        co_return fail(std::move(chosen).error());
    // Set only after the agent accepted the choice, so a refusal or timeout never leaves the
    // session naming a model it doesn't use.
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

    // Only the `process` member is moved out, so `tool_count` can still be read from `started`
    // further down.
    auto opened = acp::AcpConnection::connect(environment.executor, std::move(started->process));
    auto shaking = handshake(std::move(opened.connection), std::move(opened.incoming), workspace,
                             environment.limits);
    auto session = co_await std::move(shaking);
    if (!session)
        co_return fail(std::move(session).error());
    session->subagents = options.subagents;
    session->tool_count = started->tool_count;

    // An absent model and one made of white space both end up empty, which skips the request and
    // keeps the model the agent reported. "  m1 " is sent as "m1".
    const auto model =
        options.model ? std::string(core::trim_white_space(*options.model)) : std::string();
    if (!model.empty()) {
        // A refused model fails the whole opening: the session, and the connection it owns, are
        // dropped rather than returned with another model.
        auto selecting = select_model(*session, model, environment.limits);
        auto selected = co_await std::move(selecting);
        if (!selected)
            co_return fail(std::move(selected).error());
    }
    co_return std::move(*session);
}

}  // namespace vorlane::agent::delegate
