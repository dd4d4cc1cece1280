/*
 * Works out the address that requests are built on and judges whether plain http to it is
 * acceptable, using that same resolved address for the judgement.
 */
#include "agent/backends/base_address.hpp"

#include "agent/backends/backend_defaults.hpp"
#include "agent/backends/backend_texts.hpp"
#include "core/white_space.hpp"
#include "http/url_rules.hpp"

#include <fmt/format.h>

namespace vorlane::agent::backends {

std::string base_address(const core::InferenceSettings& settings) {
    std::string_view base =
        settings.base_url ? core::trim_white_space(*settings.base_url) : std::string_view();
    if (base.empty())
        base = backend_defaults(settings.kind).base_url;
    while (!base.empty() && base.back() == '/')
        base.remove_suffix(1);
    return std::string(base);
}

std::optional<std::string> plain_http_refusal(const core::InferenceSettings& settings) {
    if (backend_defaults(settings.kind).delegated)
        return std::nullopt;
    const auto url = http::parse_url(base_address(settings));
    // An address that does not parse is let through here; this check only concerns plain http.
    if (!url || url->scheme != "http" || http::is_loopback_host(url->host))
        return std::nullopt;
    return fmt::format(texts::kPlainHttpRefused, url->host);
}

}  // namespace vorlane::agent::backends
