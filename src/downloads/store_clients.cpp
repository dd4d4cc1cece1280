/*
 * Builds the HTTP options of the two stores and the client made from them. Both sets of options
 * come from one helper and differ in the redirect limit and the default time limits.
 */
#include "downloads/store_clients.hpp"

#include "core/client_identity.hpp"

namespace vorlane::downloads {
namespace {

http::ClientOptions store_options(StoreLimits limits, unsigned redirects) {
    http::ClientOptions options;
    options.user_agent = core::user_agent();
    options.total_timeout = limits.total;
    options.connect_timeout = limits.connect;
    options.redirects.max_follow = redirects;
    return options;
}

}  // namespace

http::ClientOptions icon_store_client_options(StoreLimits limits) {
    return store_options(limits, 3);
}

http::ClientOptions library_store_client_options(StoreLimits limits) {
    return store_options(limits, 0);
}

std::optional<http::Client> make_store_client(
    http::ClientOptions options, const std::optional<std::filesystem::path>& extra_ca_file,
    const boost::asio::any_io_executor& reactor) {
    // Replaces whatever the options held, so passing no file also clears one set earlier.
    options.extra_ca_file = extra_ca_file;
    auto client = http::Client::create(std::move(options), reactor);
    if (!client)
        return std::nullopt;
    return std::move(*client);
}

}  // namespace vorlane::downloads
