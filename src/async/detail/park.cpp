#include "async/detail/park.hpp"

#include "async/detail/park_service.hpp"

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/blocking.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <list>
#include <optional>
#include <utility>
#include <vector>

namespace vorlane::async::detail {

namespace asio = boost::asio;
using boost::system::error_code;
using WakeHandler = asio::any_completion_handler<void(error_code, WakeTag)>;

namespace {

// Resumes a parked coroutine through its own executor (never inline in the waker).
void wake(WakeHandler handler, error_code ec, WakeTag tag) {
    auto executor =
        asio::prefer(asio::get_associated_executor(handler), asio::execution::blocking.never);
    executor.execute(
        [handler = std::move(handler), ec, tag]() mutable { std::move(handler)(ec, tag); });
}

}  // namespace

// Parked waiters in arrival order. An id lets a cancelled waiter find itself again. Every waiter
// leaving the list, however it leaves, is noted in the registry of the context it runs in.
class WaitList {
  public:
    using Id = std::uint64_t;

    explicit WaitList(const ParkState& owner) : owner_(owner) {}
    WaitList(const WaitList&) = delete;
    WaitList& operator=(const WaitList&) = delete;
    // The state is going: its waiters are destroyed with it, never resumed.
    ~WaitList() {
        for (auto& entry : entries_)
            note_unparked(*entry.registry, owner_);
    }

    Id reserve_id() { return next_id_++; }
    void push(Id id, WakeHandler handler, ParkRegistry& registry) {
        entries_.push_back({id, std::move(handler), &registry});
    }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    std::optional<WakeHandler> take(Id id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->id == id)
                return leave(it);
        }
        return std::nullopt;
    }

    void move_oldest_to(Wakeups& out, WakeTag tag);
    void move_all_to(Wakeups& out, WakeTag tag);

    // The handlers of the waiters that run in the context of `registry`, taken out of the list.
    std::vector<WakeHandler> take_all_in(const ParkRegistry& registry) {
        std::vector<WakeHandler> taken;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->registry != &registry) {
                ++it;
                continue;
            }
            auto leaving = it++;
            taken.push_back(leave(leaving));
        }
        return taken;
    }

  private:
    struct Entry {
        Id id;
        WakeHandler handler;
        ParkRegistry* registry;  // of the context the waiter runs in
    };

    WakeHandler leave(std::list<Entry>::iterator entry) {
        auto handler = std::move(entry->handler);
        note_unparked(*entry->registry, owner_);
        entries_.erase(entry);
        return handler;
    }

    const ParkState& owner_;
    std::list<Entry> entries_;
    Id next_id_ = 0;  // ids are never reused, so a late cancellation cannot hit a newer waiter
};

struct Wakeups::Entries {
    std::vector<WakeHandler> handlers;
};

void WaitList::move_oldest_to(Wakeups& out, WakeTag tag) {
    out.tag_ = tag;
    if (entries_.empty()) {
        return;
    }
    out.entries_->handlers.push_back(leave(entries_.begin()));
}

void WaitList::move_all_to(Wakeups& out, WakeTag tag) {
    out.tag_ = tag;
    while (!entries_.empty()) {
        out.entries_->handlers.push_back(leave(entries_.begin()));
    }
}

ParkState::ParkState() : waiters(std::make_unique<WaitList>(*this)) {}
ParkState::~ParkState() = default;

Wakeups::Wakeups() : entries_(std::make_unique<Entries>()) {}
Wakeups::Wakeups(Wakeups&& other) noexcept
    : entries_(std::exchange(other.entries_, std::make_unique<Entries>())), tag_(other.tag_) {}

Wakeups::~Wakeups() {
    for (auto& handler : entries_->handlers) {
        wake(std::move(handler), {}, tag_);
    }
}

void Wakeups::abort_all() {
    for (auto& handler : entries_->handlers) {
        wake(std::move(handler), asio::error::operation_aborted, ready);
    }
    entries_->handlers.clear();
}

bool Wakeups::empty() const {
    return entries_->handlers.empty();
}

bool no_waiters(const ParkState& state, const std::unique_lock<std::mutex>&) {
    return state.waiters->empty();
}

std::size_t waiter_count(const ParkState& state, const std::unique_lock<std::mutex>&) {
    return state.waiters->size();
}

Wakeups take_oldest(ParkState& state, const std::unique_lock<std::mutex>&, WakeTag tag) {
    Wakeups out;
    state.waiters->move_oldest_to(out, tag);
    return out;
}

Wakeups take_all(ParkState& state, const std::unique_lock<std::mutex>&, WakeTag tag) {
    Wakeups out;
    state.waiters->move_all_to(out, tag);
    return out;
}

namespace {

// Installed in the waiting coroutine's cancellation slot. It only holds a weak reference and an
// id, so it stays harmless when it fires after the waiter was woken or the state is gone.
class Canceller {
  public:
    Canceller(std::weak_ptr<ParkState> state, WaitList::Id id)
        : state_(std::move(state)), id_(id) {}

    void operator()(asio::cancellation_type_t) {
        auto state = state_.lock();
        if (!state) {
            return;
        }
        std::unique_lock lock(state->mutex);
        auto handler = state->waiters->take(id_);
        lock.unlock();
        if (handler) {
            wake(std::move(*handler), asio::error::operation_aborted, ready);
        }
    }

  private:
    std::weak_ptr<ParkState> state_;
    WaitList::Id id_;
};

struct ParkInitiation {
    template <typename Handler>
    void operator()(Handler&& handler, std::shared_ptr<ParkState> state,
                    TryFinish try_finish) const {
        // The type-erased handler puts its own cancellation state into the caller's slot and
        // offers a slot of its own, which is where the canceller belongs.
        auto& registry = park_registry(
            asio::query(asio::get_associated_executor(handler), asio::execution::context));
        WakeHandler waiter(std::forward<Handler>(handler));
        auto slot = asio::get_associated_cancellation_slot(waiter);
        std::unique_lock lock(state->mutex);
        if (try_finish(lock)) {
            lock.unlock();
            wake(std::move(waiter), {}, ready);
            return;
        }
        auto id = state->waiters->reserve_id();
        // Installed before the waiter becomes visible: once pushed, another thread may wake it
        // and the coroutine may move on to reuse its slot.
        if (slot.is_connected()) {
            slot.template emplace<Canceller>(std::weak_ptr<ParkState>(state), id);
        }
        state->waiters->push(id, std::move(waiter), registry);
        note_parked(registry, state);
    }
};

}  // namespace

asio::awaitable<ParkOutcome> park_unless(std::shared_ptr<ParkState> state, TryFinish try_finish) {
    auto token = asio::as_tuple(asio::use_awaitable);
    const ParkInitiation initiation;
    auto [ec, tag] = co_await asio::async_initiate<decltype(token), void(error_code, WakeTag)>(
        initiation, token, std::move(state), std::move(try_finish));
    co_return ParkOutcome{ec, tag};
}

void drop_parked_in(ParkState& state, const ParkRegistry& registry) {
    std::unique_lock lock(state.mutex);
    auto dropped = state.waiters->take_all_in(registry);
    lock.unlock();
    // Destroyed here, out of the lock: a frame's destructors may use this very primitive.
    dropped.clear();
}

void throw_aborted() {
    throw boost::system::system_error(asio::error::operation_aborted);
}

}  // namespace vorlane::async::detail
