#pragma once

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "agent/agent_service.hpp"
#include "agent/runtime/chat_turn.hpp"

namespace vorlane::agent::service {

// The assistant on its runtime, as the command layer reaches it. An API key passes through only
// to the secret store: it is never logged, sent to the page or written to a file. After each turn
// and each reset, the memory freed is given back to the system on `blocking` (the runtime's
// blocking pool).
std::shared_ptr<AgentService> runtime_agent_service(runtime::ChatServices services,
                                                    bool keychain_available,
                                                    boost::asio::any_io_executor blocking);

}  // namespace vorlane::agent::service
