/*
 * Delivers a stop signal to the waits already registered and, through a permit used up once, to
 * the next wait that registers.
 */
#include "agent/runtime/turn_handle.hpp"

#include <utility>

namespace vorlane::agent::runtime {

void TurnHandle::signal() {
    async::StopSource registered;
    {
        std::lock_guard lock(mutex_);
        registered = std::exchange(waits_, async::StopSource());
        permit_ = true;
    }
    // Called outside the lock, so that code it wakes can call register_wait, which takes the same
    // mutex.
    registered.request_stop();
}

async::StopToken TurnHandle::register_wait() {
    std::lock_guard lock(mutex_);
    if (!std::exchange(permit_, false))
        return waits_.token();
    async::StopSource taken;
    taken.request_stop();
    return taken.token();
}

}  // namespace vorlane::agent::runtime
