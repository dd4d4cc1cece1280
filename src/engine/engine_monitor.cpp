#include "engine/engine_monitor.hpp"

#include "engine/engine_texts.hpp"
#include "engine/readiness.hpp"

#include <fmt/format.h>

namespace vorlane::engine {

boost::asio::awaitable<void> watch_engine_exit(platform::ExitWatch exit,
                                               std::shared_ptr<core::LogTail> tail,
                                               std::shared_ptr<EngineShared> shared,
                                               std::uint64_t generation,
                                               EngineStatus running_status,
                                               std::size_t tail_lines) {
    // Nothing when the waiter went away without a record: the end cannot be told.
    auto recorded = [](const std::optional<platform::ExitRecord>& record) {
        return record.has_value();
    };
    auto ended = co_await exit.wait_until(recorded);
    if (!ended)
        co_return;
    const auto record = **ended;
    if (record.killed)
        co_return;
    // Compare and empty under one hold, so a newer start's slot is never emptied.
    const bool current = shared->running.with([&](std::optional<RunningEngine>& slot) {
        if (shared->generation.load() != generation)
            return false;
        slot.reset();
        return true;
    });
    if (!current)
        co_return;

    EngineStatus failed = std::move(running_status);
    failed.state = EngineState::Failed;
    failed.endpoint.reset();
    failed.error = fmt::format(texts::kStoppedUnexpectedly, exit_code_text(record.exit_code));
    failed.log_tail = tail->last_lines(tail_lines);
    shared->status.send(std::move(failed));
}

}  // namespace vorlane::engine
