#pragma once

// Parked coroutines live in the primitives' wait lists, out of the io_context's sight. Asio
// destroys every operation still pending when its context shuts down, and so must we: a coroutine
// parked forever (on a primitive that it keeps alive itself, as a task holding the owner of the
// watch it waits on does) would otherwise never be freed, and what its frames hold (processes,
// descriptors, other tasks' state) never released.

#include <boost/asio/execution_context.hpp>

#include <cstddef>
#include <memory>

namespace vorlane::async::detail {

struct ParkState;

// The states on which coroutines of one execution context are parked now, each with how many of
// them: when the context shuts down, the coroutines still parked on a state are destroyed without
// being resumed. A state is forgotten as soon as no coroutine of the context is parked on it, so
// nothing of it is kept once the primitive is released (a state remembered after its wait had
// ended kept the primitive's whole allocation: after ten thousand waits, megabytes of small blocks
// scattered through the heap, which could then never give its pages back).
class ParkRegistry;

// The registry of `context`, created at first use; it lives as long as the context.
ParkRegistry& park_registry(boost::asio::execution_context& context);

// One more coroutine of the registry's context parked on `state`; called under the state's lock.
void note_parked(ParkRegistry& registry, const std::shared_ptr<ParkState>& state);
// One fewer: it was woken, cancelled, dropped, or destroyed with the state. Called under the
// state's lock, or from the state's destructor.
void note_unparked(ParkRegistry& registry, const ParkState& state);

// How many states coroutines of `context` are parked on now (a snapshot, for tests).
std::size_t parked_states(boost::asio::execution_context& context);

}  // namespace vorlane::async::detail
