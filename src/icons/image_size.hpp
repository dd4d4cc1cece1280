#pragma once

// An icon's size in pixels, read from the header of its sniffed type, and whether it may be shown
// at all: a picture's decoded size, not its byte count, is what the page's memory pays for.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlane::icons {

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The largest side, in pixels, of an icon that is shown.
inline constexpr std::uint32_t kMaxIconSide = 1024;

// The width and height that the header of `bytes`, of the raster `type` that sniff_image_type
// gave, declares: PNG's IHDR; JPEG's first start-of-frame segment; for an ICO the largest width
// and the largest height among its entries (a directory's 0 meaning 256; an entry that holds a
// PNG counts by that PNG's IHDR); WebP's VP8, VP8L or VP8X header. Nothing when the header is cut
// short, malformed, declares a zero side, or `type` is not one of those four.
std::optional<ImageSize> image_size(std::string_view type, std::string_view bytes);

// The type of `bytes` when they are an icon that may be shown: an image sniff_image_type
// recognises, whose declared size is readable and at most kMaxIconSide on either side. An SVG
// has no such size; its download cap alone bounds it.
std::optional<std::string_view> shown_image_type(std::string_view bytes);

}  // namespace vorlane::icons
