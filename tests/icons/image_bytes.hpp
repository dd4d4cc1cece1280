#pragma once

// The first bytes of pictures of a given size, in each raster type an icon may have: enough
// header for the size to be read, then filler.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorlane::icons::test_images {

inline std::string big_endian(std::uint32_t value, int count) {
    std::string out;
    for (int i = count - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

inline std::string little_endian(std::uint32_t value, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// The signature and an IHDR chunk (8-bit RGBA), then filler.
inline std::string png_of(std::uint32_t width, std::uint32_t height) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + big_endian(13, 4) + "IHDR" + big_endian(width, 4) +
           big_endian(height, 4) + std::string("\x08\x06\0\0\0", 5) + "crc!pixels";
}

// SOI, an APP0 segment, then a start-of-frame segment of `marker` (C0 baseline, C2 progressive).
inline std::string jpeg_of(std::uint32_t width, std::uint32_t height, unsigned char marker = 0xC0) {
    const std::string app0 =
        std::string("\xFF\xE0", 2) + big_endian(16, 2) + "JFIF" + std::string(10, '\0');
    const std::string frame = std::string("\xFF", 1) + static_cast<char>(marker) +
                              big_endian(11, 2) + "\x08" + big_endian(height, 2) +
                              big_endian(width, 2) + std::string("\x01\x01\x11\x00", 4);
    return std::string("\xFF\xD8", 2) + app0 + frame + "scan";
}

// An ICO directory of `entries` (width and height bytes as written, 0 meaning 256), each with
// the data given.
inline std::string ico_of(const std::vector<std::pair<std::pair<int, int>, std::string>>& entries) {
    std::string header = std::string("\0\0\x01\0", 4) + little_endian(entries.size(), 2);
    std::string data;
    std::size_t offset = 6 + 16 * entries.size();
    for (const auto& [size, bytes] : entries) {
        header += static_cast<char>(size.first);
        header += static_cast<char>(size.second);
        header += std::string("\0\0\x01\0\x20\0", 6) + little_endian(bytes.size(), 4) +
                  little_endian(offset, 4);
        data += bytes;
        offset += bytes.size();
    }
    return header + data;
}

inline std::string riff_webp(const std::string& chunk) {
    return "RIFF" + little_endian(4 + chunk.size(), 4) + "WEBP" + chunk;
}

// A lossy frame: its tag, the start code and 14-bit sides.
inline std::string webp_vp8_of(std::uint32_t width, std::uint32_t height) {
    const std::string data = std::string("\x30\x01\x00\x9d\x01\x2a", 6) + little_endian(width, 2) +
                             little_endian(height, 2) + "frame";
    return riff_webp("VP8 " + little_endian(data.size(), 4) + data);
}

// A lossless frame: the signature, then width - 1 and height - 1 in 14 bits each.
inline std::string webp_vp8l_of(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t packed = (width - 1) | ((height - 1) << 14);
    const std::string data = "\x2f" + little_endian(packed, 4) + "pixels";
    return riff_webp("VP8L" + little_endian(data.size(), 4) + data);
}

// The extended header: flags, then the canvas's width - 1 and height - 1 in 24 bits each.
inline std::string webp_vp8x_of(std::uint32_t width, std::uint32_t height) {
    const std::string data =
        std::string(4, '\0') + little_endian(width - 1, 3) + little_endian(height - 1, 3);
    return riff_webp("VP8X" + little_endian(data.size(), 4) + data);
}

}  // namespace vorlane::icons::test_images
