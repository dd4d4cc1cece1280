#pragma once

// What the client may reach: reading an address into its parts, resolving a redirect's target
// and deciding whether its scheme and host are allowed.

#include <optional>
#include <string>
#include <string_view>

namespace vorlane::http {

struct UrlParts {
    std::string url;     // the whole address, as libcurl normalises it
    std::string scheme;  // lower case
    std::string host;    // lower case; an IPv6 address in brackets
    std::string port;    // the explicit port, or the scheme's default
    bool operator==(const UrlParts&) const = default;
};

// The parts of an absolute address, or nothing when it is not one libcurl can read.
std::optional<UrlParts> parse_url(std::string_view url);

// `location` (absolute or relative, as a Location header gives it) resolved against `base`.
std::optional<UrlParts> resolve_url(const UrlParts& base, std::string_view location);

// Whether a connection to `host` stays on this machine: localhost and the names under it (with
// or without a trailing dot), 127.0.0.0/8 and 0.0.0.0 in any IPv4 spelling, ::1, :: and the
// IPv4-mapped forms of those IPv4 addresses, bracketed or not. Such a host is never reached
// through a proxy, and it is the only one plain http may reach where that is allowed.
bool is_loopback_host(std::string_view host);

// https always; http only when `loopback_http` and the host is loopback.
bool scheme_allowed(const UrlParts& url, bool loopback_http);

bool same_origin(const UrlParts& a, const UrlParts& b);

}  // namespace vorlane::http
