#pragma once

// The HTTPS clients of the two download stores.

#include "http/client.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <filesystem>
#include <optional>

namespace vorlane::downloads {

// Provider catalogue and icons: 8 s in all, 5 s to connect, up to 3 redirects.
http::ClientOptions icon_store_client_options();
// Query library: 10 s in all, 5 s to connect, no redirect followed.
http::ClientOptions library_store_client_options();

// The store's client, or none when it cannot be built (the store then works from its caches).
// `extra_ca_file` is for tests against a local server; the shipped program passes none.
std::optional<http::Client> make_store_client(
    http::ClientOptions options, const std::optional<std::filesystem::path>& extra_ca_file,
    boost::asio::any_io_executor blocking_pool);

}  // namespace vorlane::downloads
