#include "icons/image_size.hpp"

#include "icons/image_type.hpp"

#include <algorithm>

namespace vorlane::icons {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

std::uint32_t byte_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t big_endian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | byte_at(bytes, at + i);
    return value;
}

std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i > 0; --i)
        value = (value << 8) | byte_at(bytes, at + i - 1);
    return value;
}

std::optional<ImageSize> sized(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0)
        return std::nullopt;
    return ImageSize{width, height};
}

// The signature, then the first chunk: its length, "IHDR", width and height (big-endian).
std::optional<ImageSize> png_size(std::string_view bytes) {
    if (bytes.size() < 24 || !bytes.starts_with(kPngSignature) || bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    return sized(big_endian(bytes, 16, 4), big_endian(bytes, 20, 4));
}

// Start-of-frame markers: C0 to CF but DHT (C4), JPG (C8) and DAC (CC).
bool is_start_of_frame(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments after SOI up to the first start of frame: its precision byte, then height and
// width (big-endian). A scan or the image's end before it means no size.
std::optional<ImageSize> jpeg_size(std::string_view bytes) {
    std::size_t at = 2;
    for (;;) {
        if (at >= bytes.size() || byte_at(bytes, at) != 0xFF)
            return std::nullopt;
        while (at < bytes.size() && byte_at(bytes, at) == 0xFF)
            ++at;  // fill bytes
        if (at >= bytes.size())
            return std::nullopt;
        const std::uint32_t marker = byte_at(bytes, at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // markers without a segment
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        if (at + 2 > bytes.size())
            return std::nullopt;
        const std::uint32_t length = big_endian(bytes, at, 2);
        if (length < 2)
            return std::nullopt;
        if (is_start_of_frame(marker)) {
            if (length < 7 || at + 7 > bytes.size())
                return std::nullopt;
            return sized(big_endian(bytes, at + 5, 2), big_endian(bytes, at + 3, 2));
        }
        at += length;
    }
}

// The directory: reserved 0, type 1, a count, then 16 bytes per entry (width, height, colours,
// reserved, planes, bits, the data's size and offset). Every entry must be readable.
std::optional<ImageSize> ico_size(std::string_view bytes) {
    if (bytes.size() < 6 || little_endian(bytes, 2, 2) != 1)
        return std::nullopt;
    const std::size_t count = little_endian(bytes, 4, 2);
    if (count == 0 || bytes.size() < 6 + 16 * count)
        return std::nullopt;
    ImageSize largest;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        std::uint32_t width = byte_at(bytes, entry);
        std::uint32_t height = byte_at(bytes, entry + 1);
        width = width == 0 ? 256 : width;
        height = height == 0 ? 256 : height;
        const std::size_t data_size = little_endian(bytes, entry + 8, 4);
        const std::size_t offset = little_endian(bytes, entry + 12, 4);
        if (offset > bytes.size() || data_size > bytes.size() - offset)
            return std::nullopt;
        const std::string_view data = bytes.substr(offset, data_size);
        if (data.starts_with(kPngSignature)) {
            const auto embedded = png_size(data);
            if (!embedded)
                return std::nullopt;
            width = embedded->width;
            height = embedded->height;
        }
        largest.width = std::max(largest.width, width);
        largest.height = std::max(largest.height, height);
    }
    return largest;
}

// After "RIFF", the size and "WEBP", the first chunk's fourcc at 12 and its data at 20.
std::optional<ImageSize> webp_size(std::string_view bytes) {
    if (bytes.size() < 30)
        return std::nullopt;
    const std::string_view chunk = bytes.substr(12, 4);
    if (chunk == "VP8 ") {
        // A frame tag of 3 bytes, the start code 9D 01 2A, then 14-bit width and height.
        if (bytes.substr(23, 3) != "\x9d\x01\x2a")
            return std::nullopt;
        return sized(little_endian(bytes, 26, 2) & 0x3FFF, little_endian(bytes, 28, 2) & 0x3FFF);
    }
    if (chunk == "VP8L") {
        // The signature 2F, then width - 1 and height - 1 in 14 bits each.
        if (byte_at(bytes, 20) != 0x2F)
            return std::nullopt;
        const std::uint32_t packed = little_endian(bytes, 21, 4);
        return sized((packed & 0x3FFF) + 1, ((packed >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X") {
        // Flags and reserved bytes, then the canvas's width - 1 and height - 1 in 24 bits each.
        return sized(little_endian(bytes, 24, 3) + 1, little_endian(bytes, 27, 3) + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageSize> image_size(std::string_view type, std::string_view bytes) {
    if (type == "image/png")
        return png_size(bytes);
    if (type == "image/jpeg")
        return jpeg_size(bytes);
    if (type == "image/x-icon")
        return ico_size(bytes);
    if (type == "image/webp")
        return webp_size(bytes);
    return std::nullopt;
}

std::optional<std::string_view> shown_image_type(std::string_view bytes) {
    const auto type = sniff_image_type(bytes);
    if (!type || *type == "image/svg+xml")
        return type;
    const auto size = image_size(*type, bytes);
    if (!size || size->width > kMaxIconSide || size->height > kMaxIconSide)
        return std::nullopt;
    return type;
}

}  // namespace vorlane::icons
