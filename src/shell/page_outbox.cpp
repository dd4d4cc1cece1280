#include "shell/page_outbox.hpp"

namespace vorlane::shell {

std::shared_ptr<PageOutbox> PageOutbox::create(PostToMain post, Deliver deliver) {
    return std::shared_ptr<PageOutbox>(new PageOutbox(std::move(post), std::move(deliver)));
}

PageOutbox::PageOutbox(PostToMain post, Deliver deliver)
    : post_(std::move(post)), deliver_(std::move(deliver)) {}

void PageOutbox::push(std::string message) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(message));
        if (!drain_scheduled_ && !in_flight_) {
            drain_scheduled_ = true;
            schedule = true;
        }
    }
    if (schedule)
        post_([self = shared_from_this()] { self->drain(); });
}

void PageOutbox::drain() {
    std::vector<std::string> batch;
    {
        std::lock_guard lock(mutex_);
        drain_scheduled_ = false;
        if (in_flight_ || pending_.empty())
            return;
        batch.assign(std::make_move_iterator(pending_.begin()),
                     std::make_move_iterator(pending_.end()));
        pending_.clear();
        in_flight_ = true;
    }
    deliver_(std::move(batch), [self = shared_from_this()] { self->delivered(); });
}

void PageOutbox::delivered() {
    {
        std::lock_guard lock(mutex_);
        in_flight_ = false;
    }
    drain();
}

}  // namespace vorlane::shell
