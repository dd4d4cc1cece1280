/*
 * Lends the shared FlagState to free functions by reference, except that wait(), itself no
 * coroutine, passes on the shared_ptr, so no frame here refers to the Event.
 */
#include "async/event.hpp"

#include "async/detail/flag.hpp"

namespace vorlane::async {

Event::Event() : state_(std::make_shared<detail::FlagState>()) {}

Event::~Event() {
    detail::abort_waiters(*state_);
}

void Event::set() {
    detail::raise(*state_);
}

void Event::reset() {
    detail::lower(*state_);
}

bool Event::is_set() const {
    return detail::is_raised(*state_);
}

boost::asio::awaitable<void> Event::wait() const {
    return detail::wait_raised(state_);
}

std::size_t Event::waiting() const {
    return detail::waiting_for(*state_);
}

}  // namespace vorlane::async
