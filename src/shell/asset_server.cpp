/*
 * Maps request paths to embedded files and unpacks them for each request. A path that matches
 * nothing falls back to the entry page, so a missing file shows up as that page and not as an
 * error.
 */
#include "shell/asset_server.hpp"

namespace vorlane::shell {
namespace {

constexpr std::string_view kEntryPage = "/index.html";

}  // namespace

AssetServer::AssetServer(std::string content_policy) : content_policy_(std::move(content_policy)) {}

const assets::EmbeddedAsset* AssetServer::resolve(std::string_view request_path) {
    std::string path(request_path);
    if (path.starts_with('/'))
        path.erase(0, 1);
    if (path.empty())
        path = "index.html";
    const std::string key = "/" + path;
    // For "/docs" this tries "/docs", "/docs.html" and "/docs/index.html" in that order; the first
    // hit wins.
    for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
        if (const auto* asset = assets::find_asset(candidate))
            return asset;
    }
    return assets::find_asset(kEntryPage);
}

std::optional<ServedAsset> AssetServer::serve(std::string_view request_path) const {
    const auto* asset = resolve(request_path);
    if (asset == nullptr)
        return std::nullopt;
    auto body = assets::decompress(asset->compressed);
    if (!body)
        return std::nullopt;
    ServedAsset served{std::move(*body), std::string(asset->content_type), std::nullopt};
    // Tests the asset found, not the path requested, so the policy also goes out when the entry
    // page answers an unknown path.
    if (asset->path == kEntryPage)
        served.content_policy = content_policy_;
    return served;
}

std::optional<std::string> page_script() {
    for (const auto& asset : assets::embedded_assets()) {
        if (asset.path.starts_with("/assets/") && asset.path.ends_with(".js"))
            return assets::decompress(asset.compressed);
    }
    return std::nullopt;
}

}  // namespace vorlane::shell
