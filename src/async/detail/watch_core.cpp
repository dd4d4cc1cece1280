#include "async/detail/watch_core.hpp"

namespace vorlane::async::detail {

Wakeups publish(WatchCore& core, const std::unique_lock<std::mutex>& held) {
    ++core.version;
    return take_all(core, held, ready);
}

void close(WatchCore& core) {
    std::unique_lock lock(core.mutex);
    core.closed = true;
    auto woken = take_all(core, lock, ready);
    lock.unlock();
}

boost::asio::awaitable<std::optional<std::uint64_t>> wait_newer(std::shared_ptr<WatchCore> core,
                                                                std::uint64_t seen) {
    std::optional<std::uint64_t> newest;
    auto finished = [raw = core.get(), seen, &newest](const std::unique_lock<std::mutex>&) {
        if (raw->version > seen) {
            newest = raw->version;
            return true;
        }
        return raw->closed;
    };
    // Woken by every send; loop in case a wake-up raced with nothing newer (it cannot today, but
    // a spurious wake must never read as "changed").
    for (;;) {
        auto outcome = co_await park_unless(core, finished);
        if (outcome.error) {
            throw_aborted();
        }
        std::unique_lock lock(core->mutex);
        if (finished(lock)) {
            co_return newest;
        }
    }
}

}  // namespace vorlane::async::detail
