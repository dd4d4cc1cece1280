/*
 * Queues messages for the page from any thread and hands them over in batches, with a byte count
 * that lets producers slow down. A push schedules at most one drain through post_; the drain moves
 * all pending texts into a numbered batch, and the confirmation of that batch frees its bytes,
 * wakes waiting producers and drains again. One mutex guards the shared state, and the helpers
 * that take a Lock rely on the caller holding it. Callbacks run after the mutex is released, so
 * they may call back into the outbox.
 */
#include "shell/page_outbox.hpp"

#include <algorithm>
#include <utility>

namespace vorlane::shell {

namespace {

// Texts kept for reuse: enough for the batches with the page and the one being written; small
// ones cost nothing to make afresh, and a very large one is given back to the system.
constexpr std::size_t kSpareTexts = 8;
constexpr std::size_t kSmallestSpare = 16 * 1024;
constexpr std::size_t kLargestSpare = 4 * 1024 * 1024;

}  // namespace

std::shared_ptr<PageOutbox> PageOutbox::create(PostToMain post, Deliver deliver,
                                               std::size_t room_bytes) {
    // The object must belong to a shared_ptr from the start, because post_drain and drain call
    // shared_from_this.
    return std::shared_ptr<PageOutbox>(
        new PageOutbox(std::move(post), std::move(deliver), room_bytes));
}

PageOutbox::PageOutbox(PostToMain post, Deliver deliver, std::size_t room_bytes)
    : post_(std::move(post)), deliver_(std::move(deliver)), room_bytes_(room_bytes) {}

PageOutbox::PageId PageOutbox::current_page() const {
    std::lock_guard lock(mutex_);
    return page_;
}

void PageOutbox::push(std::string message, PageId page) {
    bool post = false;
    {
        Lock lock(mutex_);
        if (closed_ || (page != kAnyPage && page != page_))
            return;
        // Both sizes are taken before the move empties the message. queued_bytes_ covers pending
        // and in-flight texts, pending_bytes_ only the former.
        queued_bytes_ += message.size();
        pending_bytes_ += message.size();
        pending_.push_back({std::move(message), page});
        post = drain_due(lock);
    }
    if (post)
        post_drain();
}

bool PageOutbox::has_room() const {
    Lock lock(mutex_);
    return room(lock);
}

std::size_t PageOutbox::queued_bytes() const {
    std::lock_guard lock(mutex_);
    return queued_bytes_;
}

// The callback runs once: right here when there is room, otherwise from whichever call next frees
// some, on that caller's thread.
void PageOutbox::when_room(std::function<void()> wake) {
    {
        Lock lock(mutex_);
        if (!room(lock)) {
            waiting_for_room_.push_back(std::move(wake));
            return;
        }
    }
    wake();
}

std::string PageOutbox::spare_text() {
    Lock lock(mutex_);
    if (spare_.empty())
        return {};
    std::string text = std::move(spare_.back());
    spare_.pop_back();
    return text;
}

void PageOutbox::recycle(std::string text) {
    // Judged by capacity, not length: buffers from 16 KiB to 4 MiB are kept, the others are freed
    // on return.
    if (text.capacity() < kSmallestSpare || text.capacity() > kLargestSpare)
        return;
    text.clear();
    Lock lock(mutex_);
    if (spare_.size() < kSpareTexts)
        spare_.push_back(std::move(text));
}

void PageOutbox::page_replaced() {
    std::vector<std::function<void()>> woken;
    bool post = false;
    {
        Lock lock(mutex_);
        // From here on a push that names the old page is dropped, including late replies from
        // commands still running.
        ++page_;
        const auto gone = [this](const Queued& queued) { return queued.page != kAnyPage; };
        for (const Queued& queued : pending_) {
            if (gone(queued)) {
                queued_bytes_ -= queued.text.size();
                pending_bytes_ -= queued.text.size();
            }
        }
        // The sizes were subtracted in the loop above because remove_if may leave moved-from texts
        // behind. Messages for kAnyPage stay queued for the new page.
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(), gone), pending_.end());
        // The old page will not confirm what it was handed.
        forget_in_flight(lock);
        if (!pending_.empty())
            post = drain_due(lock);
        woken = take_woken(lock);
    }
    if (post)
        post_drain();
    for (auto& wake : woken)
        wake();
}

void PageOutbox::close() {
    std::vector<std::function<void()>> woken;
    {
        Lock lock(mutex_);
        closed_ = true;
        pending_.clear();
        pending_bytes_ = 0;
        // Has to come before queued_bytes_ is set to zero, since it subtracts the size of each
        // batch from that count.
        forget_in_flight(lock);
        queued_bytes_ = 0;
        spare_.clear();
        // A closed outbox counts as having room, so all waiting producers are woken and none stays
        // stuck.
        woken = take_woken(lock);
    }
    for (auto& wake : woken)
        wake();
}

// With nothing in flight any pending text may go at once, however small. While a batch is
// unconfirmed, another goes only when enough bytes have gathered and fewer than kMaxInFlight are
// out.
bool PageOutbox::may_deliver(const Lock&) const {
    if (pending_.empty() || in_flight_.size() >= kMaxInFlight)
        return false;
    return in_flight_.empty() || pending_bytes_ >= kFurtherBatchBytes;
}

void PageOutbox::forget_in_flight(const Lock&) {
    for (const InFlight& batch : in_flight_)
        queued_bytes_ -= batch.bytes;
    in_flight_.clear();
}

// True obliges the caller to call post_drain after unlocking. The flag is set here under the lock,
// so a burst of pushes posts a single drain.
bool PageOutbox::drain_due(const Lock& held) {
    if (drain_scheduled_ || !may_deliver(held))
        return false;
    drain_scheduled_ = true;
    return true;
}

void PageOutbox::post_drain() {
    post_([self = shared_from_this()] { self->drain(); });
}

void PageOutbox::drain() {
    std::vector<std::string> batch;
    std::uint64_t serial = 0;
    {
        Lock lock(mutex_);
        drain_scheduled_ = false;
        // Checked again because the queue may have been emptied or delivered between the posting
        // and this run.
        if (!may_deliver(lock))
            return;
        batch.reserve(pending_.size());
        for (Queued& queued : pending_)
            batch.push_back(std::move(queued.text));
        pending_.clear();
        serial = ++delivery_serial_;
        // Recorded before deliver_ is called, so even an immediate confirmation finds its batch.
        // The bytes only change from pending to in flight; queued_bytes_ stays the same until
        // delivered.
        in_flight_.push_back({serial, pending_bytes_});
        pending_bytes_ = 0;
    }
    deliver_(std::move(batch), [self = shared_from_this(), serial] { self->delivered(serial); });
}

void PageOutbox::delivered(std::uint64_t serial) {
    std::vector<std::function<void()>> woken;
    {
        Lock lock(mutex_);
        const auto batch =
            std::find_if(in_flight_.begin(), in_flight_.end(),
                         [serial](const InFlight& sent) { return sent.serial == serial; });
        if (batch == in_flight_.end())
            return;  // a batch forgotten with its page, or a repeated confirmation
        queued_bytes_ -= batch->bytes;
        in_flight_.erase(batch);
        woken = take_woken(lock);
    }
    for (auto& wake : woken)
        wake();
    // Sends what was held back as too small while this batch was out, along with anything the
    // woken producers have just added.
    drain();
}

// Wakes all waiters together and empties the list, so each callback runs once. No room is reserved
// for them: the first may fill the queue again.
std::vector<std::function<void()>> PageOutbox::take_woken(const Lock& held) {
    if (!room(held))
        return {};
    return std::exchange(waiting_for_room_, {});
}

// The limit is soft, as push never refuses for size: with a limit of 100 and 99 bytes queued there
// is room, and a push of 50 brings the count to 149.
bool PageOutbox::room(const Lock&) const {
    return closed_ || queued_bytes_ < room_bytes_;
}

}  // namespace vorlane::shell
