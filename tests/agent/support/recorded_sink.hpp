/*
 * Feeds a turn log whose channel stores each event under a mutex, so that a test can hand the log
 * to the code it checks and read the events back as copies.
 */
#pragma once

// A turn's sink whose channel keeps every event, for the tests of what the delegated agent
// reports.

#include "agent/turnlog/turn_log.hpp"

#include <mutex>
#include <vector>

namespace vorlane::agent::testing {

class RecordedSink {
  public:
    turnlog::TurnLog& sink() { return log_; }

    std::vector<AgentEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    template <typename Event>
    std::vector<Event> seen() const {
        std::vector<Event> out;
        for (const auto& event : events())
            if (const auto* e = std::get_if<Event>(&event))
                out.push_back(*e);
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<AgentEvent> events_;
    // Declared last because its channel uses the mutex and the vector: it is built after both and
    // destroyed before them.
    turnlog::TurnLog log_{"github_copilot", "", core::SafetyMode::Safe, nullptr,
                          [this](const AgentEvent& event) {
                              std::lock_guard lock(mutex_);
                              events_.push_back(event);
                          }};
};

}  // namespace vorlane::agent::testing
