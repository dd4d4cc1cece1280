#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "agent/jsonrpc/messages.hpp"

namespace vorlane::agent::jsonrpc {

// Why a request, notification or answer of ours came to nothing. `detail` holds our own words
// (the system's error text, the reader's description, a reason); what the peer said travels in
// `remote`, apart. Each protocol composes the sentence the user reads from these.
struct Failure {
    enum class Kind : std::uint8_t {
        Remote,      // the peer answered with an error: `remote`
        Send,        // it could not be written: `detail` is the system's error text
        Closed,      // the peer's output ended, could not be read or was not text, first
        Oversized,   // the peer sent a line longer than the cap, and the connection was closed
        Cancelled,   // we closed the connection first: `detail` is the reason, when one was given
        Unreadable,  // the answer could not be read: `detail` is the reader's description
        Unexpected,  // the answer is not of the kind the request asks for: `detail` says how
    };
    Kind kind = Kind::Closed;
    std::string detail;
    std::optional<RpcError> remote;

    static Failure of(Kind kind, std::string detail = {}) { return {kind, std::move(detail), {}}; }
    static Failure from_peer(RpcError error) { return {Kind::Remote, {}, std::move(error)}; }

    friend bool operator==(const Failure&, const Failure&) = default;
};

}  // namespace vorlane::agent::jsonrpc
