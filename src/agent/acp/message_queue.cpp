/*
 * Passes messages from a sending thread to one consumer through a state both ends share, guarded
 * by its mutex. push() only stores; announce() or the sender's destructor sets the doorbell, on
 * which next() waits. The consumer swaps the whole shared deque into its own and hands messages
 * out from there without the lock.
 */
#include "agent/acp/message_queue.hpp"

#include "agent/acp/answer_chunks.hpp"

#include <boost/asio/post.hpp>

#include <deque>
#include <mutex>

namespace vorlane::agent::acp {

namespace detail {
struct QueueState {
    std::mutex mutex;
    std::deque<AgentMessage> messages;
    bool sender_gone = false;
    bool receiver_gone = false;
    // Rung at every announce() and at the end, outside the mutex.
    std::shared_ptr<async::Event> doorbell = std::make_shared<async::Event>();
};
}  // namespace detail

MessageSender::MessageSender(std::shared_ptr<detail::QueueState> state)
    : state_(std::move(state)) {}

MessageSender::~MessageSender() {
    // A moved-from sender holds no state and must not end the queue.
    if (!state_)
        return;
    {
        std::lock_guard lock(state_->mutex);
        state_->sender_gone = true;
    }
    state_->doorbell->set();
}

bool MessageSender::push(AgentMessage message) {
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone)
        return false;
    auto& waiting = state_->messages;
    // Joining reaches only a message still in the shared deque; once the receiver has swapped it
    // out, the next chunk starts an entry of its own.
    if (waiting.empty() || !join_chunk(waiting.back(), message))
        waiting.push_back(std::move(message));
    return true;
}

void MessageSender::announce(const boost::asio::any_io_executor& executor) {
    boost::asio::post(executor, [bell = state_->doorbell] { bell->set(); });
}

MessageReceiver::MessageReceiver(std::shared_ptr<detail::QueueState> state)
    : state_(std::move(state)) {}

MessageReceiver::~MessageReceiver() {
    release();
}

MessageReceiver& MessageReceiver::operator=(MessageReceiver&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
        taken_ = std::move(other.taken_);
    }
    return *this;
}

void MessageReceiver::release() {
    auto state = std::move(state_);
    if (!state)
        return;
    // Declared before the lock, so the unread messages are destroyed after the mutex is released.
    std::deque<AgentMessage> unread;
    taken_.clear();
    std::lock_guard lock(state->mutex);
    state->receiver_gone = true;
    unread.swap(state->messages);
}

const std::shared_ptr<async::Event>& MessageReceiver::doorbell() const {
    return state_->doorbell;
}

std::optional<AgentMessage> MessageReceiver::try_pop() {
    if (taken_.empty()) {
        std::lock_guard lock(state_->mutex);
        taken_.swap(state_->messages);
    }
    if (taken_.empty())
        return std::nullopt;
    auto message = std::move(taken_.front());
    taken_.pop_front();
    return message;
}

boost::asio::awaitable<std::optional<AgentMessage>> MessageReceiver::next() {
    const auto bell = state_->doorbell;
    for (;;) {
        // The reset comes before the look: a doorbell rung after try_pop() found nothing stays
        // set, and the wait ends at once. Resetting afterwards would erase that ring and could
        // leave the consumer asleep.
        bell->reset();
        auto message = try_pop();
        if (message || ended())
            co_return message;
        co_await bell->wait();
    }
}

bool MessageReceiver::ended() const {
    if (!taken_.empty())
        return false;
    std::lock_guard lock(state_->mutex);
    return state_->sender_gone && state_->messages.empty();
}

MessageQueue message_queue() {
    auto state = std::make_shared<detail::QueueState>();
    return {MessageSender(state), MessageReceiver(state)};
}

}  // namespace vorlane::agent::acp
