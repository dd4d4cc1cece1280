/*
 * Judges the ids of incoming answers for the router, which asks handshake_breach() first while a
 * handshake is pending and then uses our_id() to find the waiter.
 */
#include "agent/mcp/router.hpp"

#include <fmt/format.h>

#include "agent/agent_texts.hpp"

namespace vorlane::agent::mcp::detail {

std::optional<std::uint64_t> our_id(const Json& id) {
    if (id.is_number_unsigned())
        return id.get<std::uint64_t>();
    // A signed 3 is accepted like an unsigned one, while -1 and the string "3" give nothing.
    if (id.is_number_integer() && id.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(id.get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::string> handshake_breach(const Incoming& message, std::uint64_t expected) {
    if (const auto* unrecognised = std::get_if<Unrecognised>(&message))
        return fmt::format(fmt::runtime(texts::kHandshakeNotResponse),
                           compact(unrecognised->message));
    const auto* response = std::get_if<Response>(&message);
    // An id that cannot be ours compares as empty and so never equals `expected`: the string "0"
    // breaks a handshake waiting for 0.
    if (!response || our_id(response->id) == expected)
        return std::nullopt;
    const auto got = compact(response->id);
    if (std::holds_alternative<RpcError>(response->outcome))
        return fmt::format(fmt::runtime(texts::kHandshakeUncorrelated), expected, got);
    return fmt::format(fmt::runtime(texts::kHandshakeIdConflict), expected, got);
}

}  // namespace vorlane::agent::mcp::detail
