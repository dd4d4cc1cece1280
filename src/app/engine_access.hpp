#pragma once

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "connection/engine_handle.hpp"
#include "ipc/app_services.hpp"

namespace vorlane::app {

// The commands' view of the engine handle. Its waiting operations run the handle's coroutines
// on `executor` and block the calling command's thread (never a task thread) until they end.
std::shared_ptr<ipc::EngineAccess> engine_access(std::shared_ptr<connection::EngineHandle> engine,
                                                 boost::asio::any_io_executor executor);

// Runs the handle's stop on `executor` and waits for it (the exit handler's step).
void stop_engine_and_wait(connection::EngineHandle& engine,
                          const boost::asio::any_io_executor& executor);

}  // namespace vorlane::app
