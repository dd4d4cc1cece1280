/*
 * Controls who may use the assistant's conversation and how a running turn is stopped. A turn
 * takes the conversation lock through TurnScope, which then installs a stop handle; stop_turn
 * reaches that handle through a separate short mutex, so it need not wait for the turn. The
 * scope's destructor undoes this in reverse, and a reset stops the turn first and then queues for
 * the same lock.
 */
#include "agent/runtime/agent_runtime.hpp"

namespace vorlane::agent::runtime {

AgentRuntime::AgentRuntime(boost::asio::any_io_executor executor,
                           std::shared_ptr<connection::EngineHandle> engine, RuntimeLimits limits)
    : executor_(std::move(executor)),
      engine_(std::move(engine)),
      approvals_(std::make_shared<ApprovalState>()),
      limits_(limits) {}

std::shared_ptr<AgentRuntime> new_agent_runtime(boost::asio::any_io_executor executor,
                                                std::shared_ptr<connection::EngineHandle> engine,
                                                RuntimeLimits limits) {
    return std::make_shared<AgentRuntime>(std::move(executor), std::move(engine), limits);
}

bool AgentRuntime::stop_turn() {
    std::shared_ptr<TurnHandle> handle;
    {
        std::lock_guard lock(current_mutex_);
        // The copy keeps the handle alive if finish_turn empties the slot before signal() runs.
        handle = current_turn_;
    }
    if (!handle)
        return false;
    handle->signal();
    approvals_->cancel_pending_approvals();
    return true;
}

std::shared_ptr<TurnHandle> AgentRuntime::install_turn() {
    auto handle = std::make_shared<TurnHandle>();
    // Declared before the lock, so it is destroyed after it: a replaced handle is released with
    // the mutex free.
    std::shared_ptr<TurnHandle> replaced;
    std::lock_guard lock(current_mutex_);
    replaced = std::exchange(current_turn_, handle);
    return handle;
}

void AgentRuntime::finish_turn() {
    std::shared_ptr<TurnHandle> released;
    {
        std::lock_guard lock(current_mutex_);
        released = std::move(current_turn_);
        current_turn_.reset();
    }
    // The publisher goes first: a question asked from here on is declined, and one already shown
    // is cancelled below. In the other order, a question shown between the two steps would be left
    // waiting.
    approvals_->set_event_sink(std::nullopt);
    approvals_->cancel_pending_approvals();
}

std::optional<TurnScope> TurnScope::begin(AgentRuntime& runtime) {
    auto lock = runtime.try_lock_conversation();
    if (!lock)
        return std::nullopt;
    auto handle = runtime.install_turn();
    return TurnScope(runtime, std::move(*lock), std::move(handle));
}

// Nulling the source's runtime_ makes its destructor do nothing, so the turn is finished once, by
// the scope that now owns it.
TurnScope::TurnScope(TurnScope&& other) noexcept
    : runtime_(std::exchange(other.runtime_, nullptr)),
      lock_(std::move(other.lock_)),
      handle_(std::move(other.handle_)) {}

TurnScope::~TurnScope() {
    if (!runtime_)
        return;
    // Must come before the unlock: a new turn could otherwise install its handle first and have it
    // cleared here.
    runtime_->finish_turn();
    handle_.reset();
    lock_.unlock();
}

boost::asio::awaitable<void> reset_runtime(AgentRuntime& runtime) {
    (void)runtime.stop_turn();
    auto lock = co_await runtime.lock_conversation();
    auto& conversation = runtime.conversation(lock);
    conversation.history.clear();
    // The slot is emptied before the wait, so the conversation holds no half-closed session if
    // closing ends early. The lock stays held to the end, which keeps new turns out meanwhile.
    auto slot = std::exchange(conversation.engine_session, std::nullopt);
    if (slot)
        co_await close_engine_session(std::move(slot->session));
    conversation.delegate_session.reset();
}

}  // namespace vorlane::agent::runtime
