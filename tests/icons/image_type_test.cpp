#include "icons/image_type.hpp"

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
    const auto long_url = image_data_url("image/x-icon", std::string(300, '\xFB'));
    EXPECT_EQ(long_url.find('\n'), std::string::npos);
    EXPECT_NE(long_url.find("+/"), std::string::npos);  // the standard alphabet
}

}  // namespace
}  // namespace vorlane::icons
