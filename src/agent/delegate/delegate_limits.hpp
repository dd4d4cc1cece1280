#pragma once

#include <chrono>

namespace vorlane::agent::delegate {

// Every time limit of the delegated agent; tests shorten them.
struct DelegateLimits {
    // initialize, session/new and the model selection, each.
    std::chrono::seconds handshake{60};
    // How long a stopped turn waits for the agent's reply to its prompt.
    std::chrono::seconds grace{15};
    // How long a failure text waits for an agent whose output ended to exit, so that it can quote
    // all the agent wrote to standard error.
    std::chrono::milliseconds exit_settle{1000};
};

}  // namespace vorlane::agent::delegate
