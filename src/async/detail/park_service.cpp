/*
 * Keeps, for one execution context, a count of parked coroutines per state, so that shutdown can
 * find and destroy those still waiting. Parking raises the count and leaving a queue lowers it.
 * Parking takes the registry's mutex while holding the state's, so shutdown has to release its own
 * before it locks a state.
 */
#include "async/detail/park_service.hpp"

#include "async/detail/park.hpp"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace vorlane::async::detail {

namespace asio = boost::asio;

class ParkRegistry final : public asio::execution_context::service {
  public:
    inline static asio::execution_context::id id;

    explicit ParkRegistry(asio::execution_context& context) : service(context) {}

    void parked(const std::shared_ptr<ParkState>& state) {
        std::lock_guard lock(mutex_);
        auto& entry = states_[state.get()];
        // Two waiters on one state share an entry: its count reaches 2, and the second unparked()
        // erases it.
        if (entry.parked++ == 0)
            entry.state = state;
    }

    void unparked(const ParkState& state) {
        std::lock_guard lock(mutex_);
        auto found = states_.find(&state);
        // A missing entry is normal: shutdown() clears the map first, and each waiter it then
        // drops still reports here.
        if (found != states_.end() && --found->second.parked == 0)
            states_.erase(found);
    }

    std::size_t size() {
        std::lock_guard lock(mutex_);
        return states_.size();
    }

    void shutdown() override {
        std::vector<std::shared_ptr<ParkState>> live;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [address, entry] : states_) {
                // Fails for a state already being destroyed, whose own wait list destroys its
                // waiters.
                if (auto held = entry.state.lock())
                    live.push_back(std::move(held));
            }
            states_.clear();
        }
        // No lock of ours is held while frames are destroyed: their destructors may touch other
        // primitives, and through them this registry.
        for (const auto& state : live)
            drop_parked_in(*state, *this);
    }

  private:
    struct Entry {
        // Weak, so that being listed here does not keep a primitive alive.
        std::weak_ptr<ParkState> state;
        std::size_t parked = 0;  // coroutines of this context parked on it
    };
    std::mutex mutex_;
    std::unordered_map<const ParkState*, Entry> states_;
};

ParkRegistry& park_registry(asio::execution_context& context) {
    return asio::use_service<ParkRegistry>(context);
}

void note_parked(ParkRegistry& registry, const std::shared_ptr<ParkState>& state) {
    registry.parked(state);
}

void note_unparked(ParkRegistry& registry, const ParkState& state) {
    registry.unparked(state);
}

std::size_t parked_states(asio::execution_context& context) {
    return park_registry(context).size();
}

}  // namespace vorlane::async::detail
