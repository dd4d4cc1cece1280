#pragma once

#include "agent/acp/acp_types.hpp"
#include "async/event.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <deque>
#include <memory>
#include <optional>

namespace vorlane::agent::acp {

namespace detail {
struct QueueState;
}

// The sending end of the agent's message queue, held by the connection's reader. Releasing it
// ends the queue once the receiver has taken what is in it.
class MessageSender {
  public:
    explicit MessageSender(std::shared_ptr<detail::QueueState> state);
    ~MessageSender();
    MessageSender(MessageSender&&) noexcept = default;
    MessageSender& operator=(MessageSender&&) = delete;
    MessageSender(const MessageSender&) = delete;
    MessageSender& operator=(const MessageSender&) = delete;

    // Appends the message without ever waiting; false when the receiver is gone. The receiver
    // is not woken for it until announce(). A chunk of the answer that follows a chunk of the same
    // message still waiting is joined to it (join_chunk), here on the sender's thread, which
    // made both.
    bool push(AgentMessage message);
    // Wakes the receiver for the messages pushed so far (once for all the lines of one read),
    // from a handler posted to `executor`: the receiver then handles them beside the sender
    // rather than on its stack.
    void announce(const boost::asio::any_io_executor& executor);

  private:
    std::shared_ptr<detail::QueueState> state_;
};

// The receiving end: one consumer takes the messages in the order they were pushed.
class MessageReceiver {
  public:
    explicit MessageReceiver(std::shared_ptr<detail::QueueState> state);
    ~MessageReceiver();
    MessageReceiver(MessageReceiver&&) noexcept = default;
    MessageReceiver& operator=(MessageReceiver&& other) noexcept;
    MessageReceiver(const MessageReceiver&) = delete;
    MessageReceiver& operator=(const MessageReceiver&) = delete;

    // Set at every announce() and when the queue ends; the consumer resets it before it looks at
    // the queue, so that a wait on it after finding nothing ends with the next push. A consumer
    // that waits for other things too may hand it to their producers, so that one wait serves all.
    const std::shared_ptr<async::Event>& doorbell() const;

    // The oldest message, or nothing when none waits. Never waits.
    std::optional<AgentMessage> try_pop();

    // The next message, or nothing once the queue has ended and is empty. Throws
    // operation_aborted only when the waiter is cancelled; no message is lost to it.
    boost::asio::awaitable<std::optional<AgentMessage>> next();

    // True once the sender is gone and every message has been taken.
    bool ended() const;

  private:
    void release();

    std::shared_ptr<detail::QueueState> state_;
    // Messages already taken off the shared queue, all at once, and not yet handed out: the
    // receiver's alone, so a burst costs one lock rather than one a message.
    std::deque<AgentMessage> taken_;
};

struct MessageQueue {
    MessageSender sender;
    MessageReceiver receiver;
};

// A new, empty, unbounded queue.
MessageQueue message_queue();

}  // namespace vorlane::agent::acp
