/*
 * Runs whole agent turns against a started engine and lets a test look at them from three sides:
 * the events passed to the sink, the conversation history and the engine double's call log. A test
 * calls begin() first, since turns and history need the runtime it makes, and scripts the backend
 * before starting a turn. Teardown resets that runtime before the engine's own teardown.
 */
#pragma once

// An agent runtime on a real LocalEngine running the engine double, a turn sink that records
// every event, and a scripted model backend.

#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "../../connection/double_fixture.hpp"
#include "agent/runtime/agent_runtime.hpp"
#include "agent/runtime/turn_loop.hpp"
#include "agent/turnlog/turn_log.hpp"
#include "background.hpp"
#include "ipc/wire/agent_json.hpp"
#include "platform/child_process.hpp"
#include "scripted_backend.hpp"

namespace vorlane::agent::testing {

namespace rt = vorlane::agent::runtime;

// The events of one turn, in the order the sink passed them on.
class EventRecorder {
  public:
    using Reaction = std::function<void(const AgentEvent&)>;

    // The returned channel captures `this`, so the recorder must outlive each turn log made with
    // it.
    turnlog::EventChannel channel() {
        return [this](const AgentEvent& event) {
            // The reaction is copied under the lock but called after it is released, so it may
            // call names(), events() or on_event() without deadlocking on the non-recursive mutex.
            // The event is stored first, so the reaction already finds it there.
            Reaction react;
            {
                std::lock_guard lock(mutex_);
                events_.push_back(event);
                names_.push_back(std::string(ipc::wire::agent_event_name(event)));
                react = reaction_;
            }
            if (react)
                react(event);
        };
    }
    void on_event(Reaction reaction) {
        std::lock_guard lock(mutex_);
        reaction_ = std::move(reaction);
    }
    std::vector<std::string> names() const {
        std::lock_guard lock(mutex_);
        return names_;
    }
    std::vector<AgentEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    template <typename E>
    std::vector<E> all() const {
        std::vector<E> found;
        for (const auto& event : events())
            if (const auto* e = std::get_if<E>(&event))
                found.push_back(*e);
        return found;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<AgentEvent> events_;
    std::vector<std::string> names_;
    Reaction reaction_;
};

class RuntimeTest : public connection::DoubleEngineTest {
  protected:
    void SetUp() override {
        // Without this, a write to a pipe whose reader has gone would end the whole test process
        // by SIGPIPE.
        platform::ignore_sigpipe();
        DoubleEngineTest::SetUp();
    }
    void TearDown() override {
        // `assistant` is null when begin() was not called or stopped at its assertion. The reset
        // must finish while the engine and the async runtime are still up.
        if (assistant)
            run(runtime, rt::reset_runtime(*assistant));
        assistant.reset();
        DoubleEngineTest::TearDown();
    }

    // The scenario with a call log, the engine started, and the runtime made.
    void begin(const std::string& scenario_json = "{}") {
        auto scenario = nlohmann::json::parse(scenario_json);
        // Creates the "mcp" object when the scenario has none, so the default "{}" becomes
        // {"mcp":{"call_log":"..."}}, and other keys are kept.
        scenario["mcp"]["call_log"] = call_log.string();
        scenario_is(scenario.dump());
        make();
        // A failed ASSERT returns from begin() only; the calling test goes on with a null
        // `assistant` unless it checks for fatal failures itself.
        ASSERT_EQ(start().state, engine::EngineState::Running);
        rt::RuntimeLimits limits;
        limits.session.opening = std::chrono::seconds(20);
        assistant = rt::new_agent_runtime(runtime.executor(), engine, limits);
    }

    std::shared_ptr<turnlog::TurnLog> sink(EventRecorder& recorder,
                                           core::SafetyMode mode = core::SafetyMode::Safe) {
        return std::make_shared<turnlog::TurnLog>("gemini", "m", mode, nullptr, recorder.channel());
    }

    Background<Result<TurnSummary, core::IpcError>> start_turn(
        EventRecorder& recorder, std::string text,
        core::SafetyMode mode = core::SafetyMode::FullAccess) {
        // Qualified because plain `start` would find the start() without arguments that begin()
        // uses. The sink and the turn get the same mode.
        return testing::start(runtime, rt::run_turn(*assistant, backend, sink(recorder, mode), mode,
                                                    std::move(text)));
    }
    Result<TurnSummary, core::IpcError> turn(EventRecorder& recorder, std::string text,
                                             core::SafetyMode mode = core::SafetyMode::FullAccess) {
        return start_turn(recorder, std::move(text), mode).get();
    }

    // The history, read under the turn lock.
    std::vector<backends::ChatMessage> history() {
        // Does not wait for the lock, so call this only when no turn is running. The history is
        // returned by value and stays usable after the lock is released.
        auto lock = assistant->try_lock_conversation();
        EXPECT_TRUE(lock);
        return assistant->conversation(*lock).history;
    }

    // The double's call log: one JSON object per line.
    std::vector<nlohmann::json> calls_logged() {
        std::vector<nlohmann::json> lines;
        // A log that does not exist yet gives an empty list, while a half-written line makes parse
        // throw, so read it once the expected calls are over.
        std::ifstream file(call_log);
        for (std::string line; std::getline(file, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    std::filesystem::path call_log = dir / "calls.jsonl";
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    std::shared_ptr<rt::AgentRuntime> assistant;
};

}  // namespace vorlane::agent::testing
