#pragma once

// A model backend inside the test: each request gets the next scripted step; once the script has
// run out, the last step repeats. A step can reply, fail, wait until the turn drops it, or wait for
// the test while ignoring the drop (a backend slow to give up).

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include <boost/asio/this_coro.hpp>

#include "agent/backends/model_backend.hpp"
#include "async/notify.hpp"

namespace vorlane::agent::testing {

using namespace backends;

class ScriptedBackend final : public ModelBackend {
  public:
    enum class Wait { None, UntilDropped, UntilReleased };
    struct Step {
        Result<ModelReply, InferenceError> outcome = ModelReply{};
        Wait wait = Wait::None;
    };

    void then(Step step) {
        std::lock_guard lock(mutex_);
        steps_.push_back(std::move(step));
    }
    void reply(std::string text, std::vector<ToolCall> calls = {}, TokenUsage usage = {}) {
        ModelReply reply;
        reply.text = std::move(text);
        reply.tool_calls = std::move(calls);
        reply.usage = usage;
        reply.stop.kind =
            reply.tool_calls.empty() ? StopReason::Kind::EndTurn : StopReason::Kind::ToolUse;
        reply.raw = nlohmann::json{{"scripted", true}};
        then({std::move(reply), Wait::None});
    }
    void fail_with(InferenceError error) { then({fail(std::move(error)), Wait::None}); }
    void hang() { then({ModelReply{}, Wait::UntilDropped}); }
    // Waits for release() and cannot be dropped before, then answers without tool calls.
    void stubborn() { then({ModelReply{}, Wait::UntilReleased}); }
    void release() { released_.notify_one(); }

    boost::asio::awaitable<Result<ModelReply, InferenceError>> send(
        BackendRequest request) override {
        Step step;
        {
            std::lock_guard lock(mutex_);
            systems.push_back(request.system);
            message_counts.push_back(request.messages.size());
            tool_counts.push_back(request.tools.size());
            last_messages = request.messages;
            if (!steps_.empty()) {
                last_ = std::move(steps_.front());
                steps_.pop_front();
            }
            step = last_;
        }
        ++requests;
        if (step.wait == Wait::UntilDropped) {
            async::Notify never;
            co_await never.notified();
        } else if (step.wait == Wait::UntilReleased) {
            co_await boost::asio::this_coro::reset_cancellation_state(
                boost::asio::disable_cancellation());
            co_await released_.notified();
        }
        co_return step.outcome;
    }

    std::atomic<int> requests{0};
    // Per request, copied under the mutex.
    std::vector<std::string> systems;
    std::vector<std::size_t> message_counts, tool_counts;
    std::vector<ChatMessage> last_messages;

  private:
    std::mutex mutex_;
    std::deque<Step> steps_;
    Step last_;  // repeats once the script has run out
    async::Notify released_;
};

inline ToolCall call(std::string id, std::string tool, std::string sql) {
    return ToolCall{std::move(id), std::move(tool), nlohmann::json{{"sql", std::move(sql)}}};
}

}  // namespace vorlane::agent::testing
