/*
 * Forwards requesting, checking and awaiting a stop to the flag functions, which all work on one
 * FlagState that a source allocates and its tokens share.
 */
#include "async/stop.hpp"

#include "async/detail/flag.hpp"

namespace vorlane::async {

StopToken::StopToken(std::shared_ptr<detail::FlagState> state) : state_(std::move(state)) {}

bool StopToken::stop_requested() const {
    return detail::is_raised(*state_);
}

boost::asio::awaitable<void> StopToken::stopped() const {
    // Passes the shared pointer itself, so the wait keeps the state alive.
    return detail::wait_raised(state_);
}

std::size_t StopToken::waiting() const {
    return detail::waiting_for(*state_);
}

StopSource::StopSource() : state_(std::make_shared<detail::FlagState>()) {}

bool StopSource::request_stop() {
    return detail::raise(*state_);
}

bool StopSource::stop_requested() const {
    return detail::is_raised(*state_);
}

StopToken StopSource::token() const {
    return StopToken(state_);
}

}  // namespace vorlane::async
