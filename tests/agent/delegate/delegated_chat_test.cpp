/*
 * Runs whole chat messages against a scripted agent and checks when the session in the slot is
 * kept, replaced or dropped. Each send runs one delegated_chat_turn to its end on the runtime and
 * blocks the test thread meanwhile. The slot, the turn handle and the recorded events live in the
 * fixture, so one message finds what the message before it left behind. Events pile up until they
 * are cleared, which a test must do between messages to see those of one message alone.
 */
#include "agent/delegate/delegated_chat.hpp"
#include "../support/delegate_fixture.hpp"
#include "../support/recorded_sink.hpp"

namespace vorlane::agent::delegate {
namespace {

using agent::testing::run_on;
using nlohmann::json;
namespace asio = boost::asio;

class DelegatedChatTest : public agent::testing::DelegateTest {
  protected:
    Result<TurnSummary, core::IpcError> send(DelegateOptions with,
                                             core::SafetyMode mode = core::SafetyMode::Safe) {
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // copies its parameters into its frame. Captures would stay in the lambda object, which is
        // gone once send has left this scope.
        auto body =
            [](DelegatedChatTest* self, DelegateOptions with,
               core::SafetyMode mode) -> asio::awaitable<Result<TurnSummary, core::IpcError>> {
            // Held as a local of the coroutine so that the environment lives until the awaited
            // turn has ended.
            const auto env = self->environment();
            auto turn = delegated_chat_turn(self->slot, env, std::move(with), mode, "Hi",
                                            self->handle.register_wait(), self->recorded.sink());
            auto result = co_await std::move(turn);
            co_return result;
        };
        return run_on(host.runtime.executor(), body(this, std::move(with), mode));
    }
    // The session events of the last message, as notices and delegateStarted modes.
    std::vector<std::string> session_events() {
        std::vector<std::string> out;
        for (const auto& event : recorded.events()) {
            if (const auto* notice = std::get_if<AgentNotice>(&event))
                out.push_back(notice->message);
            if (const auto* started = std::get_if<DelegateStarted>(&event))
                out.push_back("started " + started->mode);
        }
        // Without this the next call would report the events of earlier messages again.
        recorded.clear();
        return out;
    }
    // Carried from one send to the next; a filled slot is what lets a later message go on with the
    // running agent.
    DelegateSlot slot;
    runtime::TurnHandle handle;
    agent::testing::RecordedSink recorded;
};

TEST_F(DelegatedChatTest, TheSessionIsKeptWhileNothingChangedAndReplacedWithANotice) {
    agent.script({{"methods", {{"session/new", {{"result", models_result()}}}}}});
    ASSERT_TRUE(send(options()));
    const auto events = recorded.events();
    // Just the start is reported: the slot was empty, so no earlier session was lost and no notice
    // is due.
    ASSERT_EQ(events.size(), 1u);
    const auto& started = std::get<DelegateStarted>(events[0]);
    EXPECT_EQ(started.agent, "GitHub Copilot CLI");
    EXPECT_EQ(started.protocol, "ACP 1");
    EXPECT_EQ(started.version, "1.2.3");
    EXPECT_EQ(started.model, "m1");
    EXPECT_EQ(started.tools, 2u);
    recorded.clear();

    // Same options and same mode, so the held session answers: no event and still one process
    // started.
    ASSERT_TRUE(send(options()));
    EXPECT_TRUE(session_events().empty());
    EXPECT_EQ(agent.starts(), 1u);

    ASSERT_TRUE(send(options(), core::SafetyMode::ReadOnly));
    EXPECT_EQ(session_events(),
              (std::vector<std::string>{"The safety mode changed, so GitHub Copilot started a new "
                                        "session. It does not remember the earlier messages.",
                                        "started read_only"}));
    // This time the mode stays and the model differs. The session is replaced as well, but the
    // notice speaks of an ended session, not of the safety mode.
    ASSERT_TRUE(send(options("m2"), core::SafetyMode::ReadOnly));
    EXPECT_EQ(session_events(),
              (std::vector<std::string>{"The previous session ended, so GitHub Copilot started a "
                                        "new session. It does not remember the earlier messages.",
                                        "started read_only"}));
    // One start for the first message, one for the changed mode and one for the changed model; the
    // repeated message added none.
    EXPECT_EQ(agent.starts(), 3u);
    EXPECT_EQ(slot.session->current_model, "m2");
}

TEST_F(DelegatedChatTest, AnEndedSessionLeavesTheSlotAndADeadOneIsReplaced) {
    // The agent exits in the middle of the prompt, so the turn fails and must not leave the dead
    // session in the slot.
    agent.script({{"methods", {{"session/prompt", {{"steps", {{{"exit", 1}}}}}}}}});
    auto failed = send(options());
    ASSERT_FALSE(failed);
    EXPECT_FALSE(slot.session);
    recorded.clear();

    agent.script(json::object());
    ASSERT_TRUE(send(options()));
    // The failed turn had emptied the slot, so the new session starts without a notice about a
    // previous one.
    EXPECT_EQ(session_events(), (std::vector<std::string>{"started safe"}));
    ASSERT_TRUE(slot.session);

    // The agent goes away between two messages: the next one replaces the held session.
    ::kill(agent.start_of(1)["pid"].get<pid_t>(), SIGKILL);
    // The closing is noticed some time after the signal. Without this wait the next send could
    // still find the connection open and take the session for a live one.
    vorlane::testing::wait_until([&] { return slot.session->connection->is_closed(); });
    ASSERT_TRUE(send(options()));
    EXPECT_EQ(session_events(),
              (std::vector<std::string>{"The previous session ended, so GitHub Copilot started a "
                                        "new session. It does not remember the earlier messages.",
                                        "started safe"}));
}

TEST_F(DelegatedChatTest, AStopBeforeTheSessionIsOpenEndsTheTurnWithoutStartingTheAgent) {
    // No wait is registered yet, so the handle has to keep the signal until send registers one.
    handle.signal();
    auto result = send(options());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->stopped);
    EXPECT_EQ(result->steps, 0u);
    EXPECT_FALSE(slot.session);
    EXPECT_EQ(agent.starts(), 0u);
}

TEST_F(DelegatedChatTest, AStopWhileTheAgentIsSilentGivesWayAtOnce) {
    // Far longer than the test should take, so that the stop and not the handshake limit ends the
    // silence.
    limits.handshake = std::chrono::seconds(60);
    agent.script({{"methods", {{"initialize", {{"hang", true}}}}}});
    // A thread of its own is needed because send blocks this one. It signals once the agent has
    // been started, which puts the stop inside the unanswered initialize.
    std::thread stopper([this] {
        vorlane::testing::wait_until([this] { return agent.starts() == 1; });
        handle.signal();
    });
    auto result = send(options());
    stopper.join();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->stopped);
    EXPECT_FALSE(slot.session);
}

TEST_F(DelegatedChatTest, ChatOptionsTrimTheModelAndKeepTheProgramAsStored) {
    core::InferenceSettings inference;
    inference.kind = core::BackendKind::GithubCopilot;
    inference.model = "  gpt-x \t";
    // The spaces are there to show that the program comes through unchanged, while the model above
    // loses its blanks.
    inference.program = " /opt/copilot ";
    inference.subagents = true;
    const auto options = runtime::delegate_options(inference);
    EXPECT_EQ(options.model, "gpt-x");
    EXPECT_EQ(options.program, " /opt/copilot ");
    EXPECT_TRUE(options.subagents);
    EXPECT_FALSE(options.info_only);
    // Nothing is left after trimming, which has to read as no model chosen and not as an empty
    // name.
    inference.model = "   ";
    EXPECT_EQ(runtime::delegate_options(inference).model, std::nullopt);
}

}  // namespace
}  // namespace vorlane::agent::delegate
