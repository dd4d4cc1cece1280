#pragma once

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "connection/engine_handle.hpp"
#include "ipc/app_services.hpp"

namespace vorlane::app {

// The commands' view of the engine handle: the same operations, their statuses as JSON text.
std::shared_ptr<ipc::EngineAccess> engine_access(std::shared_ptr<connection::EngineHandle> engine);

// Runs the handle's stop on `executor` and waits for it from a thread outside the runtime (the
// exit handler's step).
void stop_engine_and_wait(connection::EngineHandle& engine,
                          const boost::asio::any_io_executor& executor);

}  // namespace vorlane::app
