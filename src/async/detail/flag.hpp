#pragma once

// A flag that stays raised until it is lowered, and wakes every coroutine waiting for it when it
// is raised: the core of Event and of the stop token.

#include "async/detail/park.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <memory>

namespace vorlane::async::detail {

struct FlagState : ParkState {
    bool raised = false;  // guarded by the mutex; waiters park only while it is false
};

// Raises the flag and wakes every waiter. True when it was lowered before.
bool raise(FlagState& state);

// Lowers the flag. Waiters woken by an earlier raise still complete.
void lower(FlagState& state);

bool is_raised(FlagState& state);

// How many coroutines wait (a snapshot, for tests).
std::size_t waiting_for(FlagState& state);

// Wakes every waiter with operation_aborted: the flag's owner is going away.
void abort_waiters(FlagState& state);

// Completes once the flag is raised, at once when it is. Throws boost::system::system_error
// (operation_aborted) when the waiting coroutine is cancelled or abort_waiters() reaches it; a
// raise that reached it in that same moment is not lost, as the flag stays raised.
boost::asio::awaitable<void> wait_raised(std::shared_ptr<FlagState> state);

}  // namespace vorlane::async::detail
