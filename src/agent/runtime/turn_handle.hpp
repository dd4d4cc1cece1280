#pragma once

#include <mutex>

#include "async/stop.hpp"

namespace vorlane::agent::runtime {

// The running turn's stop signal, made of stop requests and one stored permit, with no stop flag
// of its own. Each wait registers for a StopToken: a stop requests stop on the tokens of every
// wait registered before it, then leaves one permit, which the next wait to register takes, its
// token stopped at once. A second stop adds no permit. A turn that has seen the stop keeps that
// fact itself: its token stays stopped.
class TurnHandle {
  public:
    // Stops the tokens of the waits registered now, then stores the permit (at most one). Any
    // thread; never waits.
    void signal();

    // Registers one wait: the token is stopped by the next signal, or already, when it takes the
    // stored permit.
    async::StopToken register_wait();

  private:
    std::mutex mutex_;         // held to swap the source and store or take the permit
    async::StopSource waits_;  // the waits registered since the last signal
    bool permit_ = false;      // a signal that no wait registered after it has taken yet
};

}  // namespace vorlane::agent::runtime
