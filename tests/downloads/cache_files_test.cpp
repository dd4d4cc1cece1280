// Cache files: ages, strict UTF-8 reading and whole-file replacement.
#include "downloads/cache_files.hpp"

#include "file_times.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace vorlane::downloads {
namespace {

using namespace std::chrono_literals;
using testing::set_file_age;
using testing::TempFolder;

TEST(CacheFiles, AgeIsTheExactTimeSinceModificationAndNothingForTheFuture) {
    TempFolder folder;
    const auto path = folder / "f";
    testing::write_file(path, "x");
    auto fresh = file_age(path);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_GE(fresh->count(), 0);
    EXPECT_LT(*fresh, 60s);

    set_file_age(path, 21'599s);
    auto old = file_age(path);
    ASSERT_TRUE(old.has_value());
    // The lower bound is exact, so an age rounded down to a coarser unit would fail. The upper one
    // leaves about a minute for a slow run.
    EXPECT_GE(*old, 21'599s);
    EXPECT_LT(*old, 21'600s + 60s);

    // A modification time one second ahead would make the age negative, which has to come back as
    // no age at all.
    set_file_age(path, -1s);
    EXPECT_FALSE(file_age(path).has_value());
    EXPECT_FALSE(read_cached_text(path).has_value());  // readable, but from the future
    EXPECT_FALSE(file_age(folder / "missing").has_value());
}

TEST(CacheFiles, CachedTextMustBeUtf8AndKeepsAByteOrderMark) {
    TempFolder folder;
    testing::write_file(folder / "bom", "\xEF\xBB\xBF{}");
    // The byte FF cannot occur anywhere in UTF-8, so this file has to be rejected although it is
    // otherwise well-formed JSON.
    testing::write_file(folder / "bad", "{\"a\":\"\xFF\"}");
    auto bom = read_cached_text(folder / "bom");
    ASSERT_TRUE(bom.has_value());
    // The three bytes of the mark must still be in front of the braces.
    EXPECT_EQ(bom->text, "\xEF\xBB\xBF{}");
    EXPECT_FALSE(read_cached_text(folder / "bad").has_value());
    EXPECT_FALSE(read_cached_text(folder / "missing").has_value());
}

TEST(CacheFiles, WriteCreatesThePrivateFolderChainAndReplacesTheWholeFile) {
    TempFolder folder;
    const auto path = folder / "a" / "b" / "c.json";
    // The first content is the longer one on purpose: writing over it in place without truncating
    // would leave its tail behind "second".
    write_cache_file(path, "first, longer content");
    write_cache_file(path, "second");
    EXPECT_EQ(testing::read_file(path), "second");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions. 0600 and 0700 give access to
    // the owner alone, which a common umask such as 022 would not produce by itself.
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    ASSERT_EQ(::stat((folder / "a").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    // Nothing but the file itself is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(path.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1U);
}

TEST(CacheFiles, AWriteThatCannotHappenIsIgnored) {
    TempFolder folder;
    // A file where a folder must be, and a folder where the file must be: no rights help here.
    testing::write_file(folder / "plain", "kept");
    // Both failing writes must return quietly, since an exception would fail the test.
    write_cache_file(folder / "plain" / "icons" / "x.png", "new");
    std::filesystem::create_directories(folder / "taken" / "inside");
    // The target is a folder with something in it, which a file cannot replace.
    write_cache_file(folder / "taken", "new");
    EXPECT_EQ(testing::read_file(folder / "plain"), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken" / "inside"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    // The two are "plain" and "taken".
    EXPECT_EQ(entries, 2U);  // no temporary file left behind
}

TEST(CacheFiles, AReaderNeverSeesAPartlyWrittenFile) {
    TempFolder folder;
    const auto path = folder / "index.json";
    // Each content is one letter repeated 1048576 times, so a short read or a mixture of both
    // equals neither string.
    const std::string first(1 << 20, 'a');
    const std::string second(1 << 20, 'b');
    // Written before the thread starts, so that the first read already finds a file.
    write_cache_file(path, first);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int i = 0; i < 40; ++i)
            write_cache_file(path, i % 2 == 0 ? second : first);
        done = true;
    });
    std::size_t torn = 0;
    std::size_t reads = 0;
    // Reads run freely against the 40 replacements, with no lock between them. The contents
    // alternate, so each write really changes the file.
    while (!done) {
        const std::string seen = testing::read_file(path);
        ++reads;
        if (seen != first && seen != second)
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0U) << "of " << reads << " reads";
}

}  // namespace
}  // namespace vorlane::downloads
