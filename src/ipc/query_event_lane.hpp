#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>

#include "ipc/app_services.hpp"
#include "ipc/invocation.hpp"

namespace vorlane::async {
class Notify;
}

namespace vorlane::ipc {

// Carries a run's events from the run to the page beside the run: the run hands each event over
// and reads on while earlier events are handled (history, then the channel message) one at a
// time, in order, on another thread. Nothing grows without bound: room() holds the run's reading
// back while the events waiting here, or the text the page has not taken yet, are over their
// bounds. A page that is gone always has room, so it never holds a run.
class QueryEventLane : public std::enable_shared_from_this<QueryEventLane> {
  public:
    // Handles one event (on the lane's thread, one at a time, in order).
    using Handler = std::function<void(QueryEvent& event)>;
    // Estimated text of the events that may wait here before the run is held back.
    static constexpr std::size_t kWaitingBytes = 1024 * 1024;

    // `executor` runs the handling; `channels` tells whether the page has room.
    static std::shared_ptr<QueryEventLane> create(Handler handler,
                                                  std::shared_ptr<ChannelSender> channels,
                                                  boost::asio::any_io_executor executor,
                                                  std::size_t waiting_bytes = kWaitingBytes);
    ~QueryEventLane();
    QueryEventLane(const QueryEventLane&) = delete;
    QueryEventLane& operator=(const QueryEventLane&) = delete;

    // Queues one event; never waits.
    void push(QueryEvent&& event);

    // Completes when the events waiting here are within their bound and the page has room: at
    // once when both hold. Once held back by the events here, the run goes on when they are down
    // to half their bound. Only the run awaits it, one wait at a time.
    Task<void> room();

    // Completes once every event pushed has been handled. Awaited after the run, one wait at a
    // time.
    Task<void> drained();

  private:
    using Lock = std::lock_guard<std::mutex>;

    QueryEventLane(Handler handler, std::shared_ptr<ChannelSender> channels,
                   boost::asio::any_io_executor executor, std::size_t waiting_bytes);
    void handle_waiting();  // on the executor
    bool below_bound(const Lock& held) const;
    bool idle(const Lock& held) const;

    Handler handler_;
    std::shared_ptr<ChannelSender> channels_;
    boost::asio::any_io_executor executor_;
    const std::size_t waiting_bytes_;
    // One per kind of wait, so that the wake-up stored for one wait is never taken by the other:
    // woken when a held run may go on and when the page has room again (room()), and when the
    // lane falls idle (drained()).
    std::shared_ptr<async::Notify> room_progress_;
    std::shared_ptr<async::Notify> idle_progress_;
    std::mutex mutex_;
    std::deque<QueryEvent> waiting_;   // guarded by mutex_
    std::size_t estimated_bytes_ = 0;  // estimated text of waiting_ and of the event in hand
    bool handling_ = false;            // a handler run is posted or running
    bool run_held_ = false;            // room() waits for the events here to shrink
    bool asked_page_ = false;          // a when_room request to the page is outstanding
};

// The text an event is expected to take on the channel, roughly: enough to bound memory.
std::size_t estimated_text(const QueryEvent& event);

}  // namespace vorlane::ipc
