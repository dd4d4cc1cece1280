#include "engine/engine_monitor.hpp"

#include "engine/readiness.hpp"

#include <fmt/format.h>

namespace vorlane::engine {

boost::asio::awaitable<void> watch_engine_exit(std::shared_ptr<ExitWatch> exit,
                                               std::shared_ptr<core::LogTail> tail,
                                               std::shared_ptr<EngineShared> shared,
                                               std::uint64_t generation,
                                               EngineStatus running_status,
                                               std::size_t tail_lines) {
    std::optional<ExitRecord> record;
    for (;;) {
        auto [value, version] = exit->value_and_version();
        if (value) {
            record = value;
            break;
        }
        if (exit->closed())
            co_return;
        co_await exit->changed(version);
    }
    if (record->killed)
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
    failed.error =
        fmt::format("The engine stopped unexpectedly ({}).", exit_code_text(record->exit_code));
    failed.log_tail = tail->last_lines(tail_lines);
    shared->status.send(std::move(failed));
}

}  // namespace vorlane::engine
