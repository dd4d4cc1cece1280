#pragma once

// The part of Watch<T> that does not depend on T: the version counter, the closed flag and the
// parked receivers.

#include "async/detail/park.hpp"

#include <cstdint>
#include <optional>

namespace vorlane::async::detail {

struct WatchCore : ParkState {
    std::uint64_t version = 0;  // bumped by every send; receivers compare it with what they saw
    bool closed = false;        // the sender is gone; no version will follow the current one
};

// Bumps the version and takes every parked receiver, to be woken once the lock is released.
Wakeups publish(WatchCore& core, const std::unique_lock<std::mutex>& held);

// Marks the channel closed and wakes every parked receiver.
void close(WatchCore& core);

// The newest version once it is newer than `seen` (at once when it already is), or nothing when the
// sender is gone and no newer version exists. Throws operation_aborted only when cancelled.
boost::asio::awaitable<std::optional<std::uint64_t>> wait_newer(std::shared_ptr<WatchCore> core,
                                                                std::uint64_t seen);

}  // namespace vorlane::async::detail
