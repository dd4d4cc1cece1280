/*
 * Runs one capped GET as a coroutine and reduces its outcome to a body or nothing. The text form
 * goes through the byte form, so it shares the client, status and cap handling and adds only the
 * UTF-8 check.
 */
#include "downloads/capped_get.hpp"

#include "core/text.hpp"

namespace vorlane::downloads {

boost::asio::awaitable<std::optional<std::string>> fetch_bytes(std::optional<http::Client> client,
                                                               std::string url, std::uint64_t cap) {
    if (!client)
        co_return std::nullopt;
    auto request = http::Request::get(std::move(url), cap);
    request.read_error_bodies = false;
    auto answer = co_await client->send(std::move(request));
    // Any 2xx passes, 204 included, while a 304 or a redirect left unfollowed yields nothing.
    if (!answer || answer->status < 200 || answer->status > 299)
        co_return std::nullopt;
    co_return std::move(answer->body);
}

boost::asio::awaitable<std::optional<std::string>> fetch_text(std::optional<http::Client> client,
                                                              std::string url, std::uint64_t cap) {
    auto bytes = co_await fetch_bytes(std::move(client), std::move(url), cap);
    if (!bytes || !core::is_valid_utf8(*bytes))
        co_return std::nullopt;
    co_return bytes;
}

}  // namespace vorlane::downloads
