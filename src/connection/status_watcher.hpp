#pragma once

#include "async/watch.hpp"
#include "core/app_log.hpp"
#include "engine/engine_status.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>

namespace vorlane::connection {

// Sends the `engine-status` event with the status JSON to every page. May throw; failures are
// dropped.
using StatusPublisher = std::function<void(const engine::EngineStatus& status)>;

// The background task that keeps the interface current: publishes the status it finds at once and
// after every change, and writes engine_running or engine_failed to the application log whenever
// the state becomes running or failed. Ends when the status channel closes.
boost::asio::awaitable<void> watch_engine_status(
    async::WatchReceiver<engine::EngineStatus> receiver, StatusPublisher publish,
    std::shared_ptr<const core::AppLog> log);

}  // namespace vorlane::connection
