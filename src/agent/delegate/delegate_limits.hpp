#pragma once

#include <chrono>

namespace vorlane::agent::delegate {

// Every time limit of the delegated agent; tests shorten them.
struct DelegateLimits {
    // initialize, session/new and the model selection, each.
    std::chrono::seconds handshake{60};
    // How long a stopped turn waits for the agent's reply to its prompt.
    std::chrono::seconds grace{15};
};

}  // namespace vorlane::agent::delegate
