#include "agent/delegate/runtime_hookup.hpp"

#include "agent/agent_texts.hpp"
#include "agent/delegate/delegate_info.hpp"
#include "agent/delegate/delegated_chat.hpp"
#include "agent/runtime/engine_session.hpp"
#include "connection/engine_handle.hpp"

namespace vorlane::agent::delegate {

namespace asio = boost::asio;

namespace {

// The engine's tool names, from an engine MCP process in read_only mode that is closed again.
asio::awaitable<Result<std::vector<std::string>, core::IpcError>> list_engine_tools(
    runtime::AgentRuntime& runtime) {
    auto starting = runtime.engine_handle()->mcp_process(core::SafetyMode::ReadOnly);
    auto process = co_await std::move(starting);
    if (!process)
        co_return fail(std::move(process).error());
    auto opening = runtime::open_engine_session(runtime.executor(), std::move(*process),
                                                runtime.approval_state(), runtime.limits().session);
    auto session = co_await std::move(opening);
    if (!session)
        co_return fail(std::move(session).error());
    std::vector<std::string> names;
    for (const auto& tool : (*session)->tools)
        names.push_back(tool.name);
    auto closing = runtime::close_engine_session(std::move(*session));
    co_await std::move(closing);
    co_return names;
}

// The conversation's delegate slot, made on first use.
DelegateSlot& held_slot(runtime::ConversationState& conversation) {
    auto& slot = conversation.delegate_session;
    if (!slot)
        slot = std::make_shared<DelegateSlot>();
    return *slot;
}

}  // namespace

DelegateEnvironment delegate_environment(runtime::AgentRuntime& runtime, DelegateLimits limits) {
    DelegateEnvironment environment;
    environment.executor = runtime.executor();
    environment.sessions_folder = runtime.agent_sessions_dir;
    environment.engine = runtime.engine_handle();
    environment.list_engine_tools = [&runtime] { return list_engine_tools(runtime); };
    environment.limits = limits;
    return environment;
}

asio::awaitable<Result<TurnSummary, core::IpcError>> delegated_turn(
    runtime::AgentRuntime& runtime, DelegateOptions options, core::SafetyMode mode,
    std::string text, std::shared_ptr<turnlog::TurnLog> sink) {
    auto scope = runtime::TurnScope::begin(runtime);
    if (!scope)
        co_return fail(core::IpcError::agent(agent::texts::kBusy));
    const auto environment = delegate_environment(runtime);
    auto& slot = held_slot(scope->conversation());
    // The turn's one wait on its stop signal, for its whole length: a stop given while the session
    // opens is seen by the opening or, as the token stays stopped, by the turn after it.
    auto stop = scope->stop_signal().register_wait();
    auto turn = delegated_chat_turn(slot, environment, std::move(options), mode, std::move(text),
                                    std::move(stop), *sink);
    auto result = co_await std::move(turn);
    co_return result;
}

asio::awaitable<Result<DelegateInfo, core::IpcError>> delegate_info(
    runtime::AgentRuntime& runtime, std::optional<std::string> program, core::Settings settings) {
    const auto environment = delegate_environment(runtime);
    auto asking = agent_delegate_info(environment, std::move(program), std::move(settings));
    auto info = co_await std::move(asking);
    co_return info;
}

}  // namespace vorlane::agent::delegate
