// Downloaded icon bytes: their type sniffed, the size their header declares, whether they are
// shown, and the data URL the page gets.
//
// Invariants: the type is one of the five the page shows, or none; a declared size has no zero
// side; an icon is shown only as the type sniffed, an SVG or a picture within the largest side;
// the data URL is the type and the bytes in standard padded Base64.

#include <algorithm>
#include <array>
#include <string>

#include "icons/image_size.hpp"
#include "icons/image_type.hpp"
#include "support/fuzz_support.hpp"

namespace {

using vorlane::fuzz::require;

bool is_base64(std::string_view text, std::size_t bytes) {
    if (text.size() != 4 * ((bytes + 2) / 3))
        return false;
    const auto padding = text.find('=');
    const auto body = text.substr(0, padding);
    if (padding != std::string_view::npos &&
        (text.size() - padding > 2 ||
         text.find_first_not_of('=', padding) != std::string_view::npos))
        return false;
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return body.find_first_not_of(kAlphabet) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = vorlane::fuzz::as_text(data, size);
    const auto type = vorlane::icons::sniff_image_type(bytes);
    const auto shown = vorlane::icons::shown_image_type(bytes);
    if (!type) {
        require(!shown, "only an image is shown");
        return 0;
    }
    const auto declared = vorlane::icons::image_size(*type, bytes);
    if (declared)
        require(declared->width > 0 && declared->height > 0, "a declared size has no zero side");
    if (shown) {
        require(*shown == *type, "an icon is shown as the type sniffed");
        require(*type == "image/svg+xml" ||
                    (declared && declared->width <= vorlane::icons::kMaxIconSide &&
                     declared->height <= vorlane::icons::kMaxIconSide),
                "a picture is shown only within the largest side");
    }
    constexpr std::array<std::string_view, 5> kShown = {"image/png", "image/jpeg", "image/x-icon",
                                                        "image/webp", "image/svg+xml"};
    require(std::find(kShown.begin(), kShown.end(), *type) != kShown.end(),
            "a sniffed type is one the page shows");
    const std::string url = vorlane::icons::image_data_url(*type, bytes);
    const std::string head = "data:" + std::string(*type) + ";base64,";
    require(url.starts_with(head), "a data URL names its type");
    require(is_base64(std::string_view(url).substr(head.size()), bytes.size()),
            "a data URL holds the bytes in padded Base64");
    return 0;
}
