#include "http/url_rules.hpp"

#include "http/detail/curl_handles.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace vorlane::http {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK)
        return std::nullopt;
    detail::CurlText owned(text);
    return std::string(owned.get());
}

std::optional<UrlParts> read_parts(CURLU* url) {
    auto whole = part(url, CURLUPART_URL, 0);
    auto scheme = part(url, CURLUPART_SCHEME, 0);
    auto host = part(url, CURLUPART_HOST, 0);
    auto port = part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!whole || !scheme || !host || !port || host->empty())
        return std::nullopt;
    return UrlParts{std::move(*whole), lower(std::move(*scheme)), lower(std::move(*host)),
                    std::move(*port)};
}

// 127.0.0.0/8, and 0.0.0.0, which a connection reaches this machine through as well.
bool is_local_ipv4(const in_addr& address) {
    const std::uint32_t value = ntohl(address.s_addr);
    return (value >> 24) == 127 || value == 0;
}

// An IPv4 address in any form the C library reads (dotted decimal, 127.1, 0x7f.0.0.1,
// 2130706433); libcurl writes URL hosts in dotted decimal, other callers may not.
bool is_local_ipv4_text(const std::string& host) {
    // inet_aton would also take an address followed by a blank and anything at all.
    const bool number_characters =
        !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'x';
        });
    if (!number_characters)
        return false;
    in_addr address{};
    return ::inet_aton(host.c_str(), &address) != 0 && is_local_ipv4(address);
}

// ::1, ::, and IPv4-mapped forms of the local IPv4 addresses (::ffff:127.0.0.1). A zone index
// (fe80::1%eth0) names a link, never this machine's loopback.
bool is_local_ipv6_text(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    in6_addr address{};
    if (::inet_pton(AF_INET6, host.c_str(), &address) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&address) || IN6_IS_ADDR_UNSPECIFIED(&address))
        return true;
    if (!IN6_IS_ADDR_V4MAPPED(&address))
        return false;
    in_addr mapped{};
    std::memcpy(&mapped.s_addr, &address.s6_addr[12], sizeof mapped.s_addr);
    return is_local_ipv4(mapped);
}

// localhost and every name under it (RFC 6761), with or without the root's trailing dot.
bool is_localhost_name(std::string_view name) {
    if (name.ends_with('.'))
        name.remove_suffix(1);
    return name == "localhost" || name.ends_with(".localhost");
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view url) {
    if (!detail::curl_ready())
        return std::nullopt;
    detail::UrlHandle handle(curl_url());
    if (!handle)
        return std::nullopt;
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    return read_parts(handle.get());
}

std::optional<UrlParts> resolve_url(const UrlParts& base, std::string_view location) {
    if (!detail::curl_ready())
        return std::nullopt;
    detail::UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    // With a base already set, a relative reference is resolved against it.
    const std::string text(location);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    return read_parts(handle.get());
}

bool is_loopback_host(std::string_view host) {
    const std::string name = lower(std::string(host));
    return is_localhost_name(name) || is_local_ipv4_text(name) || is_local_ipv6_text(name);
}

bool scheme_allowed(const UrlParts& url, bool loopback_http) {
    if (url.scheme == "https")
        return true;
    return loopback_http && url.scheme == "http" && is_loopback_host(url.host);
}

bool same_origin(const UrlParts& a, const UrlParts& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace vorlane::http
