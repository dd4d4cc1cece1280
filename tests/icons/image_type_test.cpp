/*
 * Feeds byte strings to the functions that decide whether an icon can be shown, and compares their
 * answers with tables of expected ones. The type is read first, from the leading bytes, and is
 * then passed to image_size together with the same bytes to get the width and height from the
 * header. shown_image_type is held to both: it gives a type for pictures of at most 1024 pixels a
 * side, and for SVG whatever size it states. Data URLs are checked by themselves.
 */
#include "icons/image_type.hpp"

#include "icons/image_size.hpp"
#include "image_bytes.hpp"

#include <gtest/gtest.h>

namespace vorlane::icons {
namespace {

using namespace std::string_literals;

TEST(ImageType, RecognisesImagesByTheirFirstBytesOnly) {
    struct Case {
        std::string bytes;
        std::optional<std::string_view> type;
    };
    const std::string png = "\x89PNG\r\n\x1a\n"s;
    const std::string riff_webp = "RIFF\x10\0\0\0WEBP"s;
    // Several rows sit on either side of a boundary. A WebP needs 12 bytes, "RIFF", four of length
    // and "WEBP", so 11 are refused. The svg tag has to end within the first 1024 bytes: 1020
    // spaces and the four of "<svg" just fit, 1021 do not.
    const Case cases[] = {
        {png, "image/png"},
        {png + "rest", "image/png"},
        {"\xFF\xD8\xFF"s, "image/jpeg"},
        {"\xFF\xD8\xFF\xE0 and more"s, "image/jpeg"},
        {"\xFF\xD8"s, std::nullopt},
        {"\0\0\x01\0"s, "image/x-icon"},
        {riff_webp, "image/webp"},
        {riff_webp.substr(0, 11), std::nullopt},
        {"<?xml version=\"1.0\"?><SVG xmlns=\"\">"s, "image/svg+xml"},
        {std::string(1020, ' ') + "<svg>", "image/svg+xml"},
        {std::string(1021, ' ') + "<svg>", std::nullopt},
        {"\xFF\xFE<svg", "image/svg+xml"},  // invalid bytes before the tag
        {"<!doctype html><html>not found</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sniff_image_type(c.bytes), c.type) << ::testing::PrintToString(c.bytes);
}

TEST(ImageType, DataUrlsArePaddedBase64WithoutLineBreaks) {
    EXPECT_EQ(image_data_url("image/png", "a"), "data:image/png;base64,YQ==");
    EXPECT_EQ(image_data_url("image/png", "ab"), "data:image/png;base64,YWI=");
    EXPECT_EQ(image_data_url("image/png", "abc"), "data:image/png;base64,YWJj");
    EXPECT_EQ(image_data_url("image/png", ""), "data:image/png;base64,");
    // Three bytes of 0xFB encode as "+/v7", so both characters that the URL-safe alphabet replaces
    // turn up. 300 bytes give 400 characters, well past the 76 at which MIME encoders break a
    // line.
    const auto long_url = image_data_url("image/x-icon", std::string(300, '\xFB'));
    EXPECT_EQ(long_url.find('\n'), std::string::npos);
    EXPECT_NE(long_url.find("+/"), std::string::npos);  // the standard alphabet
}

using namespace test_images;

TEST(ImageSize, ReadsTheSizeFromEachTypesHeader) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<ImageSize> size;
    };
    const std::string png_4096 = png_of(4096, 4096);
    // The cuts follow the layouts. A PNG's height fills bytes 20 to 23, so 23 bytes stop one
    // short. An ICO of one entry has 22 bytes of directory, so a cut at 23 leaves one of its three
    // data bytes. A PNG inside an ICO overrules the directory: 0 by 0 would mean 256, but its own
    // header says 4096. In a lossy WebP the low 14 bits are the side, so 300 with 0x4000 set still
    // reads as 300.
    const Case cases[] = {
        {"a PNG", png_of(64, 48), ImageSize{64, 48}},
        {"a PNG cut before its height", png_of(64, 48).substr(0, 23), std::nullopt},
        {"a PNG whose first chunk is not IHDR",
         std::string("\x89PNG\r\n\x1a\n", 8) + big_endian(13, 4) + "tEXt" + std::string(13, 'x'),
         std::nullopt},
        {"a PNG of zero width", png_of(0, 48), std::nullopt},
        {"a baseline JPEG", jpeg_of(640, 480), ImageSize{640, 480}},
        {"a progressive JPEG", jpeg_of(33, 17, 0xC2), ImageSize{33, 17}},
        {"a JPEG whose Huffman table comes before its frame",
         std::string("\xFF\xD8\xFF\xC4", 4) + big_endian(4, 2) + "ht" + jpeg_of(5, 6).substr(2),
         ImageSize{5, 6}},
        {"a JPEG with no frame before its scan",
         std::string("\xFF\xD8\xFF\xDA", 4) + big_endian(4, 2) + "sc" + jpeg_of(5, 6).substr(2),
         std::nullopt},
        {"the three bytes of a JPEG's start", "\xFF\xD8\xFF"s, std::nullopt},
        {"a JPEG of zero height", jpeg_of(5, 0), std::nullopt},
        {"an ICO of two entries", ico_of({{{16, 16}, "bmp"}, {{48, 32}, "bmp"}}),
         ImageSize{48, 32}},
        {"an ICO entry of 0 by 0 (256)", ico_of({{{0, 0}, "bmp"}}), ImageSize{256, 256}},
        {"an ICO holding a PNG", ico_of({{{0, 0}, png_4096}}), ImageSize{4096, 4096}},
        {"an ICO holding a cut PNG", ico_of({{{0, 0}, png_4096.substr(0, 20)}}), std::nullopt},
        {"an ICO without entries", ico_of({}), std::nullopt},
        {"an ICO whose entry lies past its end", ico_of({{{16, 16}, "bmp"}}).substr(0, 23),
         std::nullopt},
        {"a lossy WebP", webp_vp8_of(300, 200), ImageSize{300, 200}},
        {"a lossy WebP with scaling bits", webp_vp8_of(300 | 0x4000, 200 | 0xC000),
         ImageSize{300, 200}},
        {"a lossless WebP", webp_vp8l_of(1024, 1025), ImageSize{1024, 1025}},
        {"an extended WebP", webp_vp8x_of(20000, 10), ImageSize{20000, 10}},
        {"a WebP of an unknown chunk", riff_webp("ABCD" + std::string(20, '\0')), std::nullopt},
    };
    // The sniffed type is dereferenced unchecked, so each row must begin with a signature that
    // sniff_image_type knows, even where no size is expected.
    for (const auto& c : cases)
        EXPECT_EQ(image_size(*sniff_image_type(c.bytes), c.bytes), c.size) << c.what;
}

TEST(ImageSize, OnlyPicturesOfAtMostAThousandAndTwentyFourPixelsASideAreShown) {
    struct Case {
        std::string bytes;
        std::optional<std::string_view> type;
    };
    // The limit includes 1024 itself, and one side beyond it is enough to refuse. A size that
    // cannot be read is refused too, although the type is known. In an ICO a small first entry
    // does not help: the PNG of 11,500 a side behind it still counts.
    const Case cases[] = {
        {png_of(1024, 1024), "image/png"},
        {png_of(1025, 16), std::nullopt},
        {png_of(16, 11'500), std::nullopt},
        {png_of(16, 16).substr(0, 16), std::nullopt},  // no readable size
        {jpeg_of(1024, 1), "image/jpeg"},
        {jpeg_of(1, 1025), std::nullopt},
        {ico_of({{{0, 0}, "bmp"}}), "image/x-icon"},
        {ico_of({{{0, 0}, png_of(1024, 1024)}}), "image/x-icon"},
        {ico_of({{{16, 16}, "bmp"}, {{0, 0}, png_of(11'500, 11'500)}}), std::nullopt},
        {webp_vp8_of(1024, 1024), "image/webp"},
        {webp_vp8l_of(1025, 1), std::nullopt},
        {webp_vp8x_of(1, 16'000), std::nullopt},
        // An SVG has no pixel size; its download cap bounds it.
        {"<svg width=\"100000\" height=\"100000\"></svg>", "image/svg+xml"},
        {"not an image", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown_image_type(c.bytes), c.type) << ::testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace vorlane::icons
