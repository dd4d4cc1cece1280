#include "downloads/store_clients.hpp"

namespace vorlane::downloads {
namespace {

using namespace std::chrono_literals;

constexpr const char* kUserAgent = "vorlane-workbench/0.1.0";

http::ClientOptions store_options(std::chrono::milliseconds total, unsigned redirects) {
    http::ClientOptions options;
    options.user_agent = kUserAgent;
    options.total_timeout = total;
    options.connect_timeout = 5s;
    options.redirects.max_follow = redirects;
    return options;
}

}  // namespace

http::ClientOptions icon_store_client_options() {
    return store_options(8s, 3);
}

http::ClientOptions library_store_client_options() {
    return store_options(10s, 0);
}

std::optional<http::Client> make_store_client(
    http::ClientOptions options, const std::optional<std::filesystem::path>& extra_ca_file,
    boost::asio::any_io_executor blocking_pool) {
    options.extra_ca_file = extra_ca_file;
    auto client = http::Client::create(std::move(options), std::move(blocking_pool));
    if (!client)
        return std::nullopt;
    return std::move(*client);
}

}  // namespace vorlane::downloads
