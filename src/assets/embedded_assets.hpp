#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlane::assets {

// One file of the built web interface, stored Brotli-compressed inside the executable.
struct EmbeddedAsset {
    std::string_view path;  // "/index.html", "/assets/index-<hash>.js", ...
    std::span<const std::uint8_t> compressed;
    std::string_view content_type;
};

// The interface's files, in path order.
std::span<const EmbeddedAsset> embedded_assets();

// The asset at `path`, or nullptr.
const EmbeddedAsset* find_asset(std::string_view path);

// The decompressed bytes, or nothing when the data is not a whole Brotli stream.
std::optional<std::string> decompress(std::span<const std::uint8_t> compressed);

}  // namespace vorlane::assets
