#pragma once

#include "engine/notifier.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace vorlane::engine {

// A single-value broadcast with a version: the publisher replaces the value and wakes every
// receiver; a receiver sees only the newest value (values published between two looks are
// merged). Closing it tells receivers that no value will follow. Thread-safe.
template <typename T>
class Watch {
  public:
    explicit Watch(T initial) : value_(std::move(initial)) {}

    // Replaces the value and wakes every receiver. Ignored once closed.
    void publish(T value) {
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return;
            value_ = std::move(value);
            ++version_;
        }
        notifier_.notify_all();
    }

    // Ends the broadcast; waiting receivers wake and see it closed.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        notifier_.notify_all();
    }

    // A copy of the current value.
    T value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    // A copy of the current value with its version, read under one hold of the lock.
    std::pair<T, std::uint64_t> value_and_version() const {
        std::lock_guard lock(mutex_);
        return {value_, version_};
    }

    std::uint64_t version() const {
        std::lock_guard lock(mutex_);
        return version_;
    }

    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    // Waits until the version differs from `seen` or the watch is closed (true), or until the
    // deadline passes (false).
    boost::asio::awaitable<bool> changed(std::uint64_t seen, Deadline deadline = {}) {
        Notifier::Ticket ticket;
        {
            std::lock_guard lock(mutex_);
            if (version_ != seen || closed_)
                co_return true;
            ticket = notifier_.ticket();
        }
        if (!co_await notifier_.wait(ticket, deadline)) {
            std::lock_guard lock(mutex_);
            co_return version_ != seen || closed_;
        }
        co_return true;
    }

  private:
    mutable std::mutex mutex_;
    T value_;
    std::uint64_t version_ = 0;  // publications so far
    bool closed_ = false;
    Notifier notifier_;
};

// A receiver that remembers which version it has seen.
template <typename T>
class WatchReceiver {
  public:
    explicit WatchReceiver(std::shared_ptr<Watch<T>> watch)
        : watch_(std::move(watch)), seen_(watch_->version()) {}

    // The newest value, which then counts as seen.
    T read_and_mark_seen() {
        auto [value, version] = watch_->value_and_version();
        seen_ = version;
        return value;
    }

    // Waits for a value not yet seen (true) or a closed watch with nothing unseen (false).
    boost::asio::awaitable<bool> changed() {
        co_await watch_->changed(seen_);
        co_return watch_->version() != seen_;
    }

  private:
    std::shared_ptr<Watch<T>> watch_;
    std::uint64_t seen_;
};

}  // namespace vorlane::engine
