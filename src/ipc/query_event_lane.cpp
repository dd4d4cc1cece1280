/*
 * Moves events from the run to a handler on an executor, through a locked queue weighed in
 * estimated bytes. push() posts handle_waiting() when no pass is under way, and that pass takes
 * events one by one until the queue is empty. room() holds the run back while the weight has
 * reached the bound or the page is behind; drained() waits for the queue and the pass to end. Both
 * check the state again after each wake-up, so a spare one does no harm. The mutex is never held
 * while the handler, the page or the executor is called.
 */
#include "ipc/query_event_lane.hpp"

#include <boost/asio/post.hpp>

#include "async/notify.hpp"

namespace vorlane::ipc {

namespace {

// Per event, beside its texts: the member names and the punctuation around them.
constexpr std::size_t kEventOverhead = 96;
// Per cell: quotation marks and a comma.
constexpr std::size_t kCellOverhead = 4;

std::size_t texts_size(const std::vector<std::string>& texts) {
    std::size_t size = 0;
    for (const auto& text : texts)
        size += text.size() + kCellOverhead;
    return size;
}

}  // namespace

// Rows of 2 by 3 cells holding 30 bytes of text weigh 96 + 30 + 6 * 4 = 150. Events without long
// texts weigh the overhead alone.
std::size_t estimated_text(const QueryEvent& event) {
    return kEventOverhead + std::visit(
                                [](const auto& e) -> std::size_t {
                                    using T = std::decay_t<decltype(e)>;
                                    if constexpr (std::is_same_v<T, RowsEvent>) {
                                        std::size_t cells = 0;
                                        for (std::size_t row = 0; row < e.rows.size(); ++row)
                                            cells += e.rows.cell_count(row);
                                        return e.rows.text_bytes() + cells * kCellOverhead;
                                    } else if constexpr (std::is_same_v<T, StatementStarted>) {
                                        return e.sql.size();
                                    } else if constexpr (std::is_same_v<T, ColumnsEvent>) {
                                        return texts_size(e.columns);
                                    } else if constexpr (std::is_same_v<T, EngineLogEvent>) {
                                        return texts_size(e.lines);
                                    } else if constexpr (std::is_same_v<T, NoticeEvent>) {
                                        return e.notice.message.size() +
                                               (e.notice.detail ? e.notice.detail->size() : 0);
                                    } else if constexpr (std::is_same_v<T, StatementFailed>) {
                                        return e.error.message.size();
                                    } else {
                                        return 0;
                                    }
                                },
                                event);
}

std::shared_ptr<QueryEventLane> QueryEventLane::create(Handler handler,
                                                       std::shared_ptr<ChannelSender> channels,
                                                       boost::asio::any_io_executor executor,
                                                       std::size_t waiting_bytes) {
    // The constructor is private, which rules out make_shared; a shared owner is required because
    // push() calls shared_from_this().
    return std::shared_ptr<QueryEventLane>(new QueryEventLane(
        std::move(handler), std::move(channels), std::move(executor), waiting_bytes));
}

QueryEventLane::QueryEventLane(Handler handler, std::shared_ptr<ChannelSender> channels,
                               boost::asio::any_io_executor executor, std::size_t waiting_bytes)
    : handler_(std::move(handler)),
      channels_(std::move(channels)),
      executor_(std::move(executor)),
      waiting_bytes_(waiting_bytes),
      room_progress_(std::make_shared<async::Notify>()),
      idle_progress_(std::make_shared<async::Notify>()) {}

QueryEventLane::~QueryEventLane() = default;

void QueryEventLane::push(QueryEvent&& event) {
    bool start = false;
    {
        Lock lock(mutex_);
        estimated_bytes_ += estimated_text(event);
        waiting_.push_back(std::move(event));
        // Read and set under one lock, so that two passes never handle events at once. The posted
        // closure owns the lane, keeping it alive until the pass ends.
        start = !handling_;
        handling_ = true;
    }
    if (start)
        boost::asio::post(executor_, [self = shared_from_this()] { self->handle_waiting(); });
}

void QueryEventLane::handle_waiting() {
    for (;;) {
        std::optional<QueryEvent> event;
        {
            Lock lock(mutex_);
            // Finding the queue empty and clearing the flag must share one lock: otherwise an
            // event pushed in between would see a pass under way, post none and be left waiting.
            if (waiting_.empty()) {
                handling_ = false;
                break;
            }
            event.emplace(std::move(waiting_.front()));
            waiting_.pop_front();
        }
        // Weighed before the handler runs, as the handler may move the texts out; the amount taken
        // off must equal the amount push() added.
        const std::size_t weight = estimated_text(*event);
        handler_(*event);
        // The event is freed before its weight is given back, so the count does not fall while its
        // memory is still held.
        event.reset();
        bool wake = false;
        {
            Lock lock(mutex_);
            estimated_bytes_ -= weight;
            // A held run goes on only once half the bound is free again: woken at every event,
            // it would cross threads for each batch it reads.
            wake = run_held_ && estimated_bytes_ <= waiting_bytes_ / 2;
            if (wake)
                run_held_ = false;
        }
        if (wake)
            room_progress_->notify_all_and_store();
    }
    {
        // The queue ran empty, so a held run may go on whatever the bound, and both kinds of wait
        // are woken to look again.
        Lock lock(mutex_);
        run_held_ = false;
    }
    room_progress_->notify_all_and_store();
    idle_progress_->notify_all_and_store();
}

Task<void> QueryEventLane::room() {
    for (;;) {
        bool below = false;
        {
            // Testing the bound and marking the run as held share one lock, so the handling pass
            // cannot shrink the queue unnoticed between them. With the default bound, a run held
            // at 1048576 bytes is woken at 524288 or less.
            Lock lock(mutex_);
            below = below_bound(lock);
            if (!below)
                run_held_ = true;
        }
        if (below && channels_->has_room())
            co_return;
        if (below) {
            bool ask = false;
            {
                // At most one request to the page is outstanding, however often this loop comes
                // round.
                Lock lock(mutex_);
                ask = !asked_page_;
                asked_page_ = true;
            }
            if (ask) {
                // Called without the lock, because the page may call back at once and the callback
                // locks the same mutex. The weak pointer keeps a slow page from holding the lane
                // alive. The flag is cleared before the wake-up so that the woken loop can ask
                // again.
                channels_->when_room([weak = weak_from_this(), progress = room_progress_] {
                    if (auto self = weak.lock()) {
                        Lock lock(self->mutex_);
                        self->asked_page_ = false;
                    }
                    progress->notify_all_and_store();
                });
            }
        }
        co_await room_progress_->notified();
    }
}

Task<void> QueryEventLane::drained() {
    for (;;) {
        bool done = false;
        {
            Lock lock(mutex_);
            done = idle(lock);
        }
        if (done)
            co_return;
        co_await idle_progress_->notified();
    }
}

bool QueryEventLane::below_bound(const Lock&) const {
    return estimated_bytes_ < waiting_bytes_;
}

bool QueryEventLane::idle(const Lock&) const {
    // An empty queue is not enough: the last event may still be in the handler's hands.
    return waiting_.empty() && !handling_;
}

}  // namespace vorlane::ipc
