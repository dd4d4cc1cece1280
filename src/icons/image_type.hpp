#pragma once

// Telling an image's type from its first bytes, and the data URL in which icons reach the page.

#include <optional>
#include <string>
#include <string_view>

namespace vorlane::icons {

// "image/png", "image/jpeg", "image/x-icon", "image/webp" or "image/svg+xml" (an SVG is only
// ever shown as an image, never placed into the page as markup), or nothing when the bytes are
// not an image.
std::optional<std::string_view> sniff_image_type(std::string_view bytes);

// "data:{type};base64,{bytes in standard padded Base64}".
std::string image_data_url(std::string_view type, std::string_view bytes);

}  // namespace vorlane::icons
