#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "agent/backends/model_backend.hpp"
#include "agent/runtime/approvals.hpp"
#include "agent/runtime/engine_session.hpp"
#include "agent/runtime/turn_handle.hpp"
#include "async/async_mutex.hpp"
#include "connection/engine_handle.hpp"
#include "core/settings.hpp"

namespace vorlane::agent::delegate {
// What the delegated path keeps between its turns (the agent's session with the options and mode
// it was opened with). The delegated agent defines it; the runtime only holds and releases it.
struct DelegateSlot;
}  // namespace vorlane::agent::delegate

namespace vorlane::agent::runtime {

using backends::ChatMessage;

// The engine session slot: the session with the safety mode it was opened for.
struct EngineSlot {
    core::SafetyMode mode = core::SafetyMode::Safe;
    std::unique_ptr<EngineToolSession> session;
};

// The conversation and the sessions, reached only through the turn lock.
struct ConversationState {
    std::vector<ChatMessage> history;
    std::optional<EngineSlot> engine_session;
    // Made by the delegated path, whose type it is; a shared_ptr, as it is released here, where
    // the type is incomplete. Releasing it ends the agent.
    std::shared_ptr<delegate::DelegateSlot> delegate_session;
};

struct RuntimeLimits {
    SessionLimits session;
};

// The assistant's shared state, one per application: one turn at a time over the conversation,
// the running turn's stop handle, and the approval state every engine session reaches.
class AgentRuntime {
  public:
    AgentRuntime(boost::asio::any_io_executor executor,
                 std::shared_ptr<connection::EngineHandle> engine, RuntimeLimits limits = {});
    AgentRuntime(const AgentRuntime&) = delete;
    AgentRuntime& operator=(const AgentRuntime&) = delete;

    // The delegated agent's sessions folder; set once at start-up.
    std::optional<std::filesystem::path> agent_sessions_dir;

    const std::shared_ptr<connection::EngineHandle>& engine_handle() const { return engine_; }
    const std::shared_ptr<ApprovalState>& approval_state() const { return approvals_; }
    const boost::asio::any_io_executor& executor() const { return executor_; }
    const RuntimeLimits& limits() const { return limits_; }

    // Stops the running turn: wakes its waits, leaves the permit and cancels pending approvals.
    // False when no turn runs. Never waits.
    bool stop_turn();

    // The turn lock: tried by a turn, waited for by the reset. Waiters are served in order.
    std::optional<async::LockGuard> try_lock_conversation() { return lock_.try_lock(); }
    boost::asio::awaitable<async::LockGuard> lock_conversation() { return lock_.lock(); }
    ConversationState& conversation(const async::LockGuard&) { return conversation_; }
    // How many wait for the turn lock (a snapshot, for diagnostics and tests).
    std::size_t turn_lock_waiters() const { return lock_.waiting(); }

    // A new stop handle in the current-turn slot, replacing whatever was there.
    std::shared_ptr<TurnHandle> install_turn();
    // The end of a turn: empties the current-turn slot, removes the approval publisher and
    // cancels pending approvals.
    void finish_turn();

  private:
    boost::asio::any_io_executor executor_;
    std::shared_ptr<connection::EngineHandle> engine_;
    std::shared_ptr<ApprovalState> approvals_;
    RuntimeLimits limits_;
    async::AsyncMutex lock_;
    ConversationState conversation_;  // guarded by lock_
    std::mutex current_mutex_;        // held only to swap the handle
    std::shared_ptr<TurnHandle> current_turn_;
};

// The runtime in its initial state: no sessions folder, an empty conversation, no turn.
std::shared_ptr<AgentRuntime> new_agent_runtime(boost::asio::any_io_executor executor,
                                                std::shared_ptr<connection::EngineHandle> engine,
                                                RuntimeLimits limits = {});

// One running turn on either path: it holds the turn lock and its stop handle from begin() to
// its release, which runs finish_turn, releases the handle and then the lock, on every way out.
class TurnScope {
  public:
    // The turn, or nothing when another turn (or a reset) holds the lock.
    static std::optional<TurnScope> begin(AgentRuntime& runtime);
    TurnScope(TurnScope&& other) noexcept;
    TurnScope& operator=(TurnScope&&) = delete;
    ~TurnScope();

    AgentRuntime& runtime() { return *runtime_; }
    ConversationState& conversation() { return runtime_->conversation(lock_); }
    TurnHandle& stop_signal() { return *handle_; }

  private:
    TurnScope(AgentRuntime& runtime, async::LockGuard lock, std::shared_ptr<TurnHandle> handle)
        : runtime_(&runtime), lock_(std::move(lock)), handle_(std::move(handle)) {}

    AgentRuntime* runtime_;
    async::LockGuard lock_;
    std::shared_ptr<TurnHandle> handle_;
};

// Forgets the conversation and both sessions: stops the running turn, waits for the turn lock,
// empties the history, closes the engine session and releases the delegated one.
boost::asio::awaitable<void> reset_runtime(AgentRuntime& runtime);

}  // namespace vorlane::agent::runtime
