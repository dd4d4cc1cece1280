/*
 * Carries approval questions from the engine to the operator and the answers back.
 * request_approval stores the sending half of a one-shot channel under a new id, shows the
 * question through the installed publisher and waits on the receiving half; resolve_approval or
 * cancel_pending_approvals takes the sender out and answers it. The waiting questions and the
 * publisher have a mutex each, and the two are not held together here.
 */
#include "agent/runtime/approvals.hpp"

#include <vector>

#include "core/white_space.hpp"

namespace vorlane::agent::runtime {
namespace {

constexpr std::string_view kPrefix = "Approve ";
constexpr std::string_view kClassOpener = " (";
constexpr std::string_view kSqlMarker = "\nSQL: ";

std::optional<std::string> trimmed(std::string_view text) {
    auto kept = core::trim_white_space(text);
    if (kept.empty())
        return std::nullopt;
    return std::string(kept);
}

}  // namespace

// "Approve run_sql (write)?\nSQL: DELETE FROM t" gives tool "run_sql", class "write" and sql
// "DELETE FROM t". The inner part is "run_sql (write)", split at the first " (". A part that trims
// to nothing is absent.
ParsedApproval parse_approval_message(std::string_view message) {
    ParsedApproval parsed;
    if (!message.empty()) {
        auto first = message;
        if (auto end = message.find('\n'); end != std::string_view::npos) {
            first = message.substr(0, end);
            if (!first.empty() && first.back() == '\r')
                first.remove_suffix(1);
        }
        if (first.size() > kPrefix.size() && first.starts_with(kPrefix) && first.ends_with('?')) {
            auto inner = first.substr(kPrefix.size(), first.size() - kPrefix.size() - 1);
            if (auto opener = inner.find(kClassOpener); opener != std::string_view::npos) {
                parsed.tool = trimmed(inner.substr(0, opener));
                auto rest = inner.substr(opener + kClassOpener.size());
                // Without the closing parenthesis the class stays absent, but the tool is kept.
                if (!rest.empty() && rest.back() == ')')
                    parsed.query_class = trimmed(rest.substr(0, rest.size() - 1));
            } else {
                parsed.tool = trimmed(inner);
            }
        }
    }
    // Searched in the whole message, whatever its first line looks like. The marker starts with a
    // newline, so "SQL: " inside the first line does not match, and a statement may span several
    // lines.
    if (auto marker = message.find(kSqlMarker); marker != std::string_view::npos)
        parsed.sql = trimmed(message.substr(marker + kSqlMarker.size()));
    return parsed;
}

void ApprovalState::set_event_sink(std::optional<ApprovalPublisher> publisher) {
    std::optional<ApprovalPublisher> released;
    // Waits for a publisher call in progress, so once this returns the old publisher is no longer
    // running. A publisher must not call back into this method, as the mutex is not recursive.
    std::lock_guard lock(sink_mutex_);
    released.swap(publisher_);
    publisher_ = std::move(publisher);
    released.reset();  // while the lock is held, as the publisher may hold the turn's last sink
}

boost::asio::awaitable<ApprovalDecision> ApprovalState::request_approval(std::string message) {
    const auto number = counter_.fetch_add(1) + 1;
    const std::string id = "approval-" + std::to_string(number);
    auto channel = async::oneshot<ApprovalDecision>();
    {
        std::lock_guard lock(pending_mutex_);
        // Registered before it is shown, because the answer may arrive as soon as the publisher
        // has run.
        pending_.insert_or_assign(id, std::move(channel.sender));
    }
    // Parsed before the message is moved into the request below.
    auto parsed = parse_approval_message(message);
    bool shown = false;
    {
        std::lock_guard lock(sink_mutex_);
        if (publisher_) {
            (*publisher_)(ApprovalRequest{id, std::move(message), std::move(parsed.tool),
                                          std::move(parsed.query_class), std::move(parsed.sql)});
            shown = true;
        }
    }
    if (!shown) {
        std::optional<async::OneshotSender<ApprovalDecision>> unshown;
        {
            std::lock_guard lock(pending_mutex_);
            // The entry may already be gone, taken by a cancel since it was registered; the answer
            // is Decline all the same.
            if (auto found = pending_.find(id); found != pending_.end()) {
                unshown.emplace(std::move(found->second));
                pending_.erase(found);
            }
        }
        co_return ApprovalDecision::Decline;
    }
    auto decision = co_await channel.receiver.receive();
    // A channel that ends without a decision counts as Cancel, so it is not mistaken for consent.
    co_return decision ? *decision : ApprovalDecision::Cancel;
}

bool ApprovalState::resolve_approval(const std::string& id, ApprovalDecision decision) {
    std::lock_guard lock(pending_mutex_);
    auto found = pending_.find(id);
    if (found == pending_.end())
        return false;
    auto sender = std::move(found->second);
    // Erased before sending, so a second answer to the same id finds nothing and returns false.
    pending_.erase(found);
    return sender.send(decision);
}

void ApprovalState::cancel_pending_approvals() {
    std::unordered_map<std::string, async::OneshotSender<ApprovalDecision>> taken;
    {
        std::lock_guard lock(pending_mutex_);
        // Swapping the map out lets the senders run without the mutex; a question registered after
        // the swap is not affected.
        taken.swap(pending_);
    }
    for (auto& [id, sender] : taken)
        (void)sender.send(ApprovalDecision::Cancel);
}

}  // namespace vorlane::agent::runtime
