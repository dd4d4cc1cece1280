// Image type sniffing on downloaded icon bytes, and the data URL the page gets.
//
// Invariants: the type is one of the five the page shows, or none; the data URL is the type and
// the bytes in standard padded Base64.

#include <algorithm>
#include <array>
#include <string>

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
    if (!type)
        return 0;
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
