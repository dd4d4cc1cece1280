#include "shell/page_outbox.hpp"

#include <algorithm>
#include <utility>

namespace vorlane::shell {

std::shared_ptr<PageOutbox> PageOutbox::create(PostToMain post, Deliver deliver,
                                               std::size_t room_bytes) {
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
        queued_bytes_ += message.size();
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

void PageOutbox::page_replaced() {
    std::vector<std::function<void()>> woken;
    bool post = false;
    {
        Lock lock(mutex_);
        ++page_;
        const auto gone = [this](const Queued& queued) { return queued.page != kAnyPage; };
        for (const Queued& queued : pending_) {
            if (gone(queued))
                queued_bytes_ -= queued.text.size();
        }
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(), gone), pending_.end());
        // The old page will not confirm what it was handed; its confirmation, should it come,
        // belongs to a forgotten serial.
        if (in_flight_) {
            queued_bytes_ -= in_flight_bytes_;
            in_flight_bytes_ = 0;
            in_flight_ = false;
            ++delivery_serial_;
        }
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
        queued_bytes_ = 0;
        in_flight_bytes_ = 0;
        in_flight_ = false;
        ++delivery_serial_;
        woken = take_woken(lock);
    }
    for (auto& wake : woken)
        wake();
}

bool PageOutbox::drain_due(const Lock&) {
    if (drain_scheduled_ || in_flight_)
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
        if (in_flight_ || pending_.empty())
            return;
        batch.reserve(pending_.size());
        std::size_t bytes = 0;
        for (Queued& queued : pending_) {
            bytes += queued.text.size();
            batch.push_back(std::move(queued.text));
        }
        pending_.clear();
        in_flight_ = true;
        in_flight_bytes_ = bytes;
        serial = ++delivery_serial_;
    }
    deliver_(std::move(batch), [self = shared_from_this(), serial] { self->delivered(serial); });
}

void PageOutbox::delivered(std::uint64_t serial) {
    std::vector<std::function<void()>> woken;
    {
        Lock lock(mutex_);
        if (serial != delivery_serial_ || !in_flight_)
            return;
        in_flight_ = false;
        queued_bytes_ -= in_flight_bytes_;
        in_flight_bytes_ = 0;
        woken = take_woken(lock);
    }
    for (auto& wake : woken)
        wake();
    drain();
}

std::vector<std::function<void()>> PageOutbox::take_woken(const Lock& held) {
    if (!room(held))
        return {};
    return std::exchange(waiting_for_room_, {});
}

bool PageOutbox::room(const Lock&) const {
    return closed_ || queued_bytes_ < room_bytes_;
}

}  // namespace vorlane::shell
