#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "agent/jsonrpc/messages.hpp"

namespace vorlane::agent::jsonrpc {

// Our requests that wait for an answer, without I/O: it numbers them from `first` up and keeps
// one waiter per request until its answer comes, the request is given up, or the connection ends.
// Not thread-safe: the connection guards it.
template <typename Waiter>
class PendingTable {
  public:
    explicit PendingTable(std::uint64_t first) : next_(first) {}

    // Registers a waiter; its request's number.
    std::uint64_t add(Waiter waiter) {
        const auto number = next_++;
        waiting_.emplace(number, std::move(waiter));
        return number;
    }

    // The waiter of request `number`, taken out; nothing when none waits under it.
    std::optional<Waiter> take(std::uint64_t number) {
        auto found = waiting_.find(number);
        if (found == waiting_.end())
            return std::nullopt;
        auto waiter = std::move(found->second);
        waiting_.erase(found);
        return waiter;
    }

    // The waiter a response's id names, taken out; nothing when none waits under it.
    std::optional<Waiter> take(const Json& id) {
        const auto number = request_number(id);
        return number ? take(*number) : std::nullopt;
    }

    bool waiting(std::uint64_t number) const { return waiting_.contains(number); }

    // Every waiter, when the connection ends.
    std::vector<Waiter> take_all() {
        std::vector<Waiter> all;
        for (auto& [number, waiter] : waiting_)
            all.push_back(std::move(waiter));
        waiting_.clear();
        return all;
    }

  private:
    std::uint64_t next_;
    std::map<std::uint64_t, Waiter> waiting_;
};

}  // namespace vorlane::agent::jsonrpc
