#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "agent/mcp/json_rpc.hpp"

namespace vorlane::agent::mcp {

// The initialize exchange went wrong in a way no answer can mend; `text` describes it.
struct HandshakeBroken {
    std::string text;
};

// What reaches the waiter of one of our requests.
using Answer = std::variant<Json, RpcError, HandshakeBroken>;

namespace detail {
// The request id a response names, when it can be one of ours.
std::optional<std::uint64_t> our_id(const Json& id);
// How an incoming message breaks a handshake that waits for `expected`; nothing when it doesn't.
std::optional<std::string> handshake_breach(const Incoming& message, std::uint64_t expected);
}  // namespace detail

// Request ids and the routing of incoming messages, without I/O. It numbers our requests from 0,
// keeps one waiter per pending request, and says for each incoming message where it goes: to the
// waiter of a pending request, to the request handler (a request of the peer), or nowhere
// (notifications, answers nobody waits for). While the initialize request is pending, any other
// response or a message of no known kind breaks the handshake. Not thread-safe: the client guards
// it with a mutex.
template <typename Waiter>
class Router {
  public:
    struct Delivery {
        Waiter waiter;
        Answer answer;
    };
    using Routed = std::variant<std::monostate, Delivery, Request>;

    // Registers a request; its id.
    std::uint64_t add(Waiter waiter) {
        const auto id = next_id_++;
        pending_.emplace(id, std::move(waiter));
        return id;
    }

    // Registers the initialize request, which every response is checked against until it is
    // answered.
    std::uint64_t add_handshake(Waiter waiter) {
        const auto id = add(std::move(waiter));
        handshake_ = id;
        return id;
    }

    // The waiter of a request that will not be answered after all (abandoned, or unsent).
    std::optional<Waiter> remove(std::uint64_t id) {
        if (handshake_ == id)
            handshake_.reset();
        auto found = pending_.find(id);
        if (found == pending_.end())
            return std::nullopt;
        auto waiter = std::move(found->second);
        pending_.erase(found);
        return waiter;
    }

    // Every waiter still pending, when the connection ends.
    std::vector<Waiter> take_all() {
        std::vector<Waiter> all;
        for (auto& [id, waiter] : pending_)
            all.push_back(std::move(waiter));
        pending_.clear();
        handshake_.reset();
        return all;
    }

    bool handshaking() const { return handshake_.has_value(); }
    std::optional<std::uint64_t> handshake_id() const { return handshake_; }

    Routed route(Incoming message) {
        if (handshake_) {
            if (auto breach = detail::handshake_breach(message, *handshake_)) {
                auto waiter = remove(*handshake_);
                return Delivery{std::move(*waiter), HandshakeBroken{std::move(*breach)}};
            }
        }
        if (auto* request = std::get_if<Request>(&message))
            return std::move(*request);
        auto* response = std::get_if<Response>(&message);
        if (!response)
            return std::monostate{};
        const auto id = detail::our_id(response->id);
        if (!id)
            return std::monostate{};
        auto waiter = remove(*id);
        if (!waiter)
            return std::monostate{};
        if (auto* error = std::get_if<RpcError>(&response->outcome))
            return Delivery{std::move(*waiter), std::move(*error)};
        return Delivery{std::move(*waiter), std::move(std::get<Json>(response->outcome))};
    }

  private:
    std::uint64_t next_id_ = 0;
    std::map<std::uint64_t, Waiter> pending_;
    std::optional<std::uint64_t> handshake_;  // the initialize request's id, until it is answered
};

}  // namespace vorlane::agent::mcp
