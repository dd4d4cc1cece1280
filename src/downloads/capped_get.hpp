#pragma once

// The stores' one kind of download: a plain GET whose body is capped. It yields the body or
// nothing and never says why.

#include "http/client.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vorlane::downloads {

// The body of a 2xx answer to a GET of `url`, or nothing: no client, a transfer failure, a
// status outside 200-299 (whose body is not read), a declared or received length above `cap`.
boost::asio::awaitable<std::optional<std::string>> fetch_bytes(std::optional<http::Client> client,
                                                               std::string url, std::uint64_t cap);

// As fetch_bytes, and nothing as well when the body is not valid UTF-8 (a byte-order mark stays
// in the text).
boost::asio::awaitable<std::optional<std::string>> fetch_text(std::optional<http::Client> client,
                                                              std::string url, std::uint64_t cap);

}  // namespace vorlane::downloads
