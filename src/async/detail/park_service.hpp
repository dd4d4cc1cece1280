#pragma once

// Parked coroutines live in the primitives' wait lists, out of the io_context's sight. Asio
// destroys every operation still pending when its context shuts down, and so must we: a coroutine
// parked forever (on a primitive that it keeps alive itself, as a task holding the owner of the
// watch it waits on does) would otherwise never be freed, and what its frames hold (processes,
// descriptors, other tasks' state) never released.

#include <boost/asio/execution_context.hpp>

#include <memory>

namespace vorlane::async::detail {

struct ParkState;

// Notes that a coroutine running in `context` parks on `state`; when `context` shuts down, the
// coroutines of `context` still parked on it are destroyed without being resumed. Call without
// holding the state's lock.
void remember_parking(boost::asio::execution_context& context,
                      const std::shared_ptr<ParkState>& state);

}  // namespace vorlane::async::detail
