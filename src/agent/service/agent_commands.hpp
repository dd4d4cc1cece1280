#pragma once

#include <memory>

#include "agent/agent_service.hpp"
#include "agent/runtime/chat_turn.hpp"

namespace vorlane::agent::service {

// The assistant on its runtime, as the command layer reaches it. An API key passes through only
// to the secret store: it is never logged, sent to the page or written to a file.
std::shared_ptr<AgentService> runtime_agent_service(runtime::ChatServices services,
                                                    bool keychain_available);

}  // namespace vorlane::agent::service
