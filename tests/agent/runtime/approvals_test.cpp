// An engine's approval question from its number to its answer: shown to the running turn's
// operator and answered by them, cancelled by a stop, and declined at once, shown to nobody, when
// no turn could show it. No way out leaves the question pending.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../support/background.hpp"
#include "agent/runtime/approvals.hpp"

namespace vorlane::agent::runtime {
namespace {

enum class Sink { none, installed, removed };

struct Case {
    const char* name;
    Sink sink;  // the turn's publisher when the question comes
    // What the operator (or the runtime) does once the question is shown.
    std::function<void(ApprovalState&, const std::string& id)> answer;
    ApprovalDecision decision;
};

TEST(Approvals, AQuestionIsAnsweredByTheOperatorCancelledByAStopOrDeclinedWhenNobodySeesIt) {
    const auto resolve = [](ApprovalDecision decision) {
        return [decision](ApprovalState& state, const std::string& id) {
            EXPECT_TRUE(state.resolve_approval(id, decision));
        };
    };
    const auto untouched = [](ApprovalState&, const std::string&) {};
    const Case cases[] = {
        {"no turn to show it", Sink::none, untouched, ApprovalDecision::Decline},
        {"accepted", Sink::installed, resolve(ApprovalDecision::Accept), ApprovalDecision::Accept},
        {"declined", Sink::installed, resolve(ApprovalDecision::Decline),
         ApprovalDecision::Decline},
        {"cancelled", Sink::installed,
         [](ApprovalState& state, const std::string&) { state.cancel_pending_approvals(); },
         ApprovalDecision::Cancel},
        {"after the turn's publisher was removed", Sink::removed, untouched,
         ApprovalDecision::Decline},
    };
    async::Runtime runtime{2, 1};
    ApprovalState state;
    std::vector<ApprovalRequest> shown;
    std::uint64_t number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        if (c.sink != Sink::none)
            state.set_event_sink([&](ApprovalRequest request) {
                shown.push_back(request);
                c.answer(state, request.id);
            });
        if (c.sink == Sink::removed)
            state.set_event_sink(std::nullopt);
        auto decision = testing::run(runtime, state.request_approval("Approve t (delete)?"));
        state.set_event_sink(std::nullopt);

        EXPECT_EQ(decision, c.decision);
        const std::string id = "approval-" + std::to_string(++number);
        const bool seen = c.sink == Sink::installed;
        ASSERT_EQ(shown.size(), seen ? 1u : 0u);
        if (seen) {
            EXPECT_EQ(shown[0].id, id);
            EXPECT_EQ(shown[0].tool, "t");
            EXPECT_EQ(shown[0].query_class, "delete");
        }
        // Nothing is left waiting: a late answer finds no question.
        EXPECT_FALSE(state.resolve_approval(id, ApprovalDecision::Accept));
    }
}

}  // namespace
}  // namespace vorlane::agent::runtime
