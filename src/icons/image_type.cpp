#include "icons/image_type.hpp"

#include "core/text.hpp"

#include <openssl/evp.h>

namespace vorlane::icons {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kJpegStart("\xff\xd8\xff", 3);
constexpr std::string_view kIconStart("\x00\x00\x01\x00", 4);
constexpr std::size_t kSvgWindow = 1024;

bool mentions_svg(std::string_view bytes) {
    // A sequence cut at the window's end decodes as a replacement character, like any other
    // invalid one; neither can be part of "<svg".
    std::string text = core::to_valid_utf8(bytes.substr(0, kSvgWindow));
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text.find("<svg") != std::string::npos;
}

}  // namespace

std::optional<std::string_view> sniff_image_type(std::string_view bytes) {
    if (bytes.size() >= 8 && bytes.starts_with(kPngSignature))
        return "image/png";
    if (bytes == kJpegStart)
        return "image/jpeg";
    if (bytes.size() >= 4) {
        if (bytes.starts_with(kIconStart))
            return "image/x-icon";
        if (bytes.starts_with(kJpegStart))
            return "image/jpeg";
        if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP")
            return "image/webp";
    }
    if (mentions_svg(bytes))
        return "image/svg+xml";
    return std::nullopt;
}

std::string image_data_url(std::string_view type, std::string_view bytes) {
    // EVP_EncodeBlock writes the standard alphabet, padded, without line breaks, and a NUL.
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return "data:" + std::string(type) + ";base64," + encoded;
}

}  // namespace vorlane::icons
