#include "http/url_rules.hpp"

#include "http/detail/curl_handles.hpp"

#include <algorithm>
#include <cctype>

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

bool is_ipv4_loopback(std::string_view host) {
    // libcurl writes IPv4 hosts in dotted decimal, so the first octet says it all.
    if (!host.starts_with("127."))
        return false;
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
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
    if (name == "localhost")
        return true;
    if (name == "[::1]" || name == "::1")
        return true;
    return is_ipv4_loopback(name);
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
