#pragma once

#include <boost/asio/awaitable.hpp>

#include "async/notify.hpp"

namespace vorlane::agent::runtime {

// The running turn's stop signal: a notification with one stored permit and no stop flag. A stop
// ends every wait registered at that moment and leaves one permit, which the next wait to start
// takes at once. A turn that has seen the stop keeps that fact itself.
class TurnHandle {
  public:
    // Ends the waits registered now, then stores the permit (at most one).
    void signal() { notify_.notify_all_and_store(); }

    // One wait: ends at the next stop, or at once when a permit is stored (taking it).
    boost::asio::awaitable<void> stopped() { return notify_.notified(); }

  private:
    async::Notify notify_;
};

}  // namespace vorlane::agent::runtime
