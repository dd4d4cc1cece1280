#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "agent/agent_types.hpp"
#include "async/oneshot.hpp"

namespace vorlane::agent::runtime {

// The operator's answer to one approval question: accept, decline or cancel, also the
// elicitation actions.
using agent::ApprovalDecision;

// Shows an approval question to the running turn's operator. Called under the publisher lock.
using ApprovalPublisher = std::function<void(ApprovalRequest request)>;

// The engine's approval questions and who waits for their answers; shared by the runtime and the
// request handler of every engine tool session.
class ApprovalState {
  public:
    // Installs the running turn's publisher, or removes it.
    void set_event_sink(std::optional<ApprovalPublisher> publisher);

    // One question: numbered, registered, shown, and answered by the operator. `decline` at once
    // when no publisher is installed; `cancel` when the question is cancelled.
    boost::asio::awaitable<ApprovalDecision> request_approval(std::string message);

    // Hands the decision to the question with that id: true when it was waiting and got it.
    bool resolve_approval(const std::string& id, ApprovalDecision decision);

    // Answers every waiting question with `cancel`.
    void cancel_pending_approvals();

  private:
    std::mutex pending_mutex_;
    std::unordered_map<std::string, async::OneshotSender<ApprovalDecision>> pending_;
    std::mutex sink_mutex_;
    std::optional<ApprovalPublisher> publisher_;
    std::atomic<std::uint64_t> counter_{0};  // ids keep rising for the life of the application
};

// The tool, class and statement named in an engine's approval message
// ("Approve {tool} ({class})?\nSQL: {sql}"); each absent when the message does not say.
struct ParsedApproval {
    std::optional<std::string> tool;
    std::optional<std::string> query_class;
    std::optional<std::string> sql;
    friend bool operator==(const ParsedApproval&, const ParsedApproval&) = default;
};
ParsedApproval parse_approval_message(std::string_view message);

}  // namespace vorlane::agent::runtime
