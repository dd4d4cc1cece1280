#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/embedded_assets.hpp"

namespace vorlane::shell {

// The answer to one request of the page for an embedded file.
struct ServedAsset {
    std::string body;
    std::string content_type;
    // The Content-Security-Policy header, present only for the entry page.
    std::optional<std::string> content_policy;
};

// Serves the embedded interface: exact path, then path + ".html", path + "/index.html", and the
// entry page for everything else. Lookups only read immutable tables, so any thread may call it.
class AssetServer {
  public:
    // `content_policy` is the header sent with the entry page.
    explicit AssetServer(std::string content_policy);

    // The asset that answers the request path (query and fragment already removed), or nothing
    // when that asset's bytes fail to decompress.
    std::optional<ServedAsset> serve(std::string_view request_path) const;

    // The embedded asset a request path resolves to (never null while the entry page exists).
    static const assets::EmbeddedAsset* resolve(std::string_view request_path);

  private:
    std::string content_policy_;
};

// The uncompressed script of the page (the one ".js" asset under /assets/), or nothing.
std::optional<std::string> page_script();

}  // namespace vorlane::shell
