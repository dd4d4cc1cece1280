#pragma once

// The HTTPS clients of the two download stores.

#include "http/client.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>

#include <filesystem>
#include <optional>

namespace vorlane::downloads {

// A store client's time limits.
struct StoreLimits {
    std::chrono::milliseconds total;    // the whole request, from its start, redirects included
    std::chrono::milliseconds connect;  // each connection, its TLS handshake included
};

inline constexpr StoreLimits kIconStoreLimits{std::chrono::seconds(8), std::chrono::seconds(5)};
inline constexpr StoreLimits kLibraryStoreLimits{std::chrono::seconds(10), std::chrono::seconds(5)};

// Provider catalogue and icons: `limits`, up to 3 redirects.
http::ClientOptions icon_store_client_options(StoreLimits limits = kIconStoreLimits);
// Query library: `limits`, no redirect followed.
http::ClientOptions library_store_client_options(StoreLimits limits = kLibraryStoreLimits);

// The store's client, or none when it cannot be built (the store then works from its caches).
// `extra_ca_file` is for tests against a local server; the shipped program passes none.
std::optional<http::Client> make_store_client(
    http::ClientOptions options, const std::optional<std::filesystem::path>& extra_ca_file,
    const boost::asio::any_io_executor& reactor);

}  // namespace vorlane::downloads
