#include "async/detail/park_service.hpp"

#include "async/detail/park.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vorlane::async::detail {

namespace asio = boost::asio;

namespace {

// One per execution context: the states its coroutines have parked on, held weakly.
class ParkService final : public asio::execution_context::service {
  public:
    inline static asio::execution_context::id id;

    explicit ParkService(asio::execution_context& context) : service(context) {}

    void remember(const std::shared_ptr<ParkState>& state) {
        std::lock_guard lock(mutex_);
        auto& known = states_[state.get()];
        if (known.expired())
            known = state;  // a new state, or a new one at a freed one's address
        if (states_.size() > 2 * live_after_sweep_) {
            std::erase_if(states_, [](const auto& entry) { return entry.second.expired(); });
            live_after_sweep_ = std::max<std::size_t>(states_.size(), 64);
        }
    }

    void shutdown() override {
        std::vector<std::shared_ptr<ParkState>> live;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [address, state] : states_) {
                if (auto held = state.lock())
                    live.push_back(std::move(held));
            }
            states_.clear();
        }
        // No lock of ours is held while frames are destroyed: their destructors may touch other
        // primitives, and through them this service.
        for (const auto& state : live)
            drop_parked_in(*state, context());
    }

  private:
    std::mutex mutex_;
    std::unordered_map<const ParkState*, std::weak_ptr<ParkState>> states_;
    std::size_t live_after_sweep_ = 64;  // the map is swept of expired states when it doubles
};

}  // namespace

void remember_parking(asio::execution_context& context, const std::shared_ptr<ParkState>& state) {
    asio::use_service<ParkService>(context).remember(state);
}

}  // namespace vorlane::async::detail
