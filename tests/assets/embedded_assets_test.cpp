/*
 * Checks the user interface files built into the program against the build output on disk. Each
 * asset has a path starting with a slash, a content type and compressed bytes; it is found by path
 * and unpacked with decompress, which reports damaged data through an empty result.
 */
#include "assets/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace vorlane::assets;

namespace {

// Binary mode and a copy of the raw buffer keep every byte, which the exact comparison depends on.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace

TEST(EmbeddedAssets, RoundTripTheBuildOutputByteForByte) {
    const fs::path dist = VORLANE_UI_DIST_DIR;
    std::set<std::string> on_disk;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (entry.is_regular_file())
            on_disk.insert("/" + entry.path().lexically_relative(dist).generic_string());
    }
    std::set<std::string> embedded;
    for (const auto& asset : embedded_assets()) {
        // The paths are collected as well as the bytes compared, because this loop alone would not
        // notice a file on disk that was never embedded. The set comparison at the end catches
        // that.
        embedded.insert(std::string(asset.path));
        auto bytes = decompress(asset.compressed);
        ASSERT_TRUE(bytes.has_value()) << asset.path;
        // Drops the leading slash: joining with an absolute path would discard dist and look in
        // the root folder.
        EXPECT_EQ(*bytes, read_file(dist / std::string(asset.path).substr(1))) << asset.path;
    }
    EXPECT_EQ(embedded, on_disk);
}

TEST(EmbeddedAssets, HoldExactlyThePageItsScriptAndItsStyleSheet) {
    auto all = embedded_assets();
    ASSERT_EQ(all.size(), 3u);
    ASSERT_NE(find_asset("/index.html"), nullptr);
    EXPECT_EQ(find_asset("/index.html")->content_type, "text/html");
    int scripts = 0, sheets = 0;
    for (const auto& asset : all) {
        // Only the start and end of the name are checked, as the part between may differ from
        // build to build.
        if (asset.path.starts_with("/assets/index-") && asset.path.ends_with(".js")) {
            ++scripts;
            EXPECT_EQ(asset.content_type, "text/javascript");
        }
        if (asset.path.starts_with("/assets/index-") && asset.path.ends_with(".css")) {
            ++sheets;
            EXPECT_EQ(asset.content_type, "text/css");
        }
    }
    EXPECT_EQ(scripts, 1);
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(find_asset("/missing.html"), nullptr);
}

TEST(EmbeddedAssets, RejectTruncatedCompressedData) {
    const auto* page = find_asset("/index.html");
    ASSERT_NE(page, nullptr);
    // With at least 5 bytes, half is 2 or more, so the data is cut short but not empty.
    ASSERT_GT(page->compressed.size(), 4u);
    EXPECT_FALSE(decompress(page->compressed.first(page->compressed.size() / 2)).has_value());
}
