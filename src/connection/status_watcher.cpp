/*
 * Runs a coroutine loop that turns a watched engine status into log records and calls to a
 * publisher. Each round copies the current status, compares its state with the last one seen,
 * logs, publishes, and only then waits for the next change or the closing of the channel.
 */
#include "connection/status_watcher.hpp"

#include <nlohmann/json.hpp>

#include <optional>

namespace vorlane::connection {

namespace {

// An absent text becomes a top-level null, which format_log_record leaves out, so the record
// simply lacks that key.
nlohmann::json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

void log_state_change(const core::AppLog& log, const engine::EngineStatus& status) {
    using engine::EngineState;
    if (status.state == EngineState::Running) {
        core::log_event(log, core::LogLevel::Info, "engine_running",
                        {{"location", text_or_null(status.location)},
                         {"foundVia", text_or_null(status.location_source)},
                         {"version", text_or_null(status.version)},
                         {"endpoint", text_or_null(status.endpoint)},
                         {"dataFolder", text_or_null(status.data_folder)},
                         {"dataFolderFrom", text_or_null(status.data_folder_source)}});
    } else if (status.state == EngineState::Failed) {
        core::log_event(log, core::LogLevel::Error, "engine_failed",
                        {{"location", text_or_null(status.location)},
                         {"error", text_or_null(status.error)},
                         {"logTail", status.log_tail}});
    }
}

}  // namespace

boost::asio::awaitable<void> watch_engine_status(
    async::WatchReceiver<engine::EngineStatus> receiver, StatusPublisher publish,
    std::shared_ptr<const core::AppLog> log) {
    std::optional<engine::EngineState> last_state;
    for (;;) {
        const auto status = receiver.borrow_and_mark().value;
        // last_state starts empty, so the first status counts as a change and an engine already
        // running is logged. A later status with the same state is published but not logged again.
        if (status.state != last_state) {
            last_state = status.state;
            if (log)
                log_state_change(*log, status);
        }
        // An exception that escaped here would end the coroutine, and with it all later publishing
        // and logging.
        try {
            publish(status);
        } catch (...) {
            // Nothing the watcher could do about a page that cannot be reached.
        }
        const async::WatchEvent event = co_await receiver.changed();
        if (event == async::WatchEvent::closed)
            co_return;
    }
}

}  // namespace vorlane::connection
