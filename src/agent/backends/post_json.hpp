#pragma once

#include "agent/backends/exchange_reply.hpp"
#include "http/client.hpp"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one network operation of the model backends.
namespace vorlane::agent::backends {

// The largest reply body a model request reads; a longer one is not readable.
inline constexpr std::uint64_t kMaxReplyBytes = std::uint64_t{64} << 20;

// The detail of Unreachable for a failure of the HTTPS client: "the request timed out", "could
// not connect", "the reply was not readable" or "the request failed".
std::string_view transport_failure_detail(http::ErrorKind kind);

// POSTs `body` as compact JSON (Content-Type application/json, then `headers` in order) to `url`
// on `client`, and yields the JSON value of a 2xx reply or the InferenceError the exchange ended
// in (read_exchange_reply). `api_key` names the key one of the headers carries, so that a
// provider echoing it never shows it. Cancelling the waiting task abandons the transfer and
// throws operation_aborted. `body` must outlive the operation.
boost::asio::awaitable<Result<nlohmann::json, InferenceError>> post_json(
    std::string url, std::vector<http::Header> headers, http::Client client,
    const nlohmann::json& body, ErrorReader error_reader, std::optional<std::string> api_key);

}  // namespace vorlane::agent::backends
