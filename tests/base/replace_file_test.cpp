/*
 * Runs replace_file on real files in a temporary folder and checks what is left on disk: content,
 * mode bits, links and stray temporary files. A success puts the new content under the target's
 * name and keeps an existing file's mode; a failure reports the step and the errno. Symbolic links
 * are followed, so the links themselves survive and their target changes.
 */
#include "base/replace_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/errno_text.hpp"
#include "temp_folder.hpp"

namespace vorlane::base {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The mask 07777 drops the file type and keeps the permission, set-id and sticky bits. stat()
// follows links, so a link gives its target's mode. If stat() fails, the test is marked as failed
// and the zeroed struct yields 0.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Names in the folder other than `keep`: a temporary file left behind shows here.
std::vector<std::string> others(const fs::path& folder, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != keep)
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(ReplaceFile, ANewFileIsPrivateAndNoTemporaryFileStays) {
    TempFolder temp;
    ASSERT_TRUE(replace_file(temp / "out.csv", "a,b\n"));
    EXPECT_EQ(read_file(temp / "out.csv"), "a,b\n");
    // Access for the owner alone; an ordinary creation with 0666 under umask 022 would give 0644.
    EXPECT_EQ(mode_of(temp / "out.csv"), 0600u);
    EXPECT_TRUE(others(temp.path(), "out.csv").empty());
}

TEST(ReplaceFile, AnExistingFileKeepsItsMode) {
    // Under umask 022 a file created with 0664 ends up as 0644, so that case needs the mode to be
    // set apart from the creation.
    for (const unsigned mode : {0664u, 0600u, 0640u}) {
        TempFolder temp;
        // Longer than the new content, so an overwrite without truncation would leave a visible
        // rest.
        write_file(temp / "out.csv", "old content that is longer");
        ::chmod((temp / "out.csv").c_str(), mode);
        ASSERT_TRUE(replace_file(temp / "out.csv", "new"));
        EXPECT_EQ(read_file(temp / "out.csv"), "new");
        EXPECT_EQ(mode_of(temp / "out.csv"), mode);
    }
}

TEST(ReplaceFile, ASymbolicLinkIsWrittenThroughToItsTarget) {
    TempFolder temp;
    fs::create_directories(temp / "real");
    write_file(temp / "real/data.json", "old");
    ::chmod((temp / "real/data.json").c_str(), 0644);
    // A relative link, reached through a second link.
    fs::create_symlink("real/data.json", temp / "link.json");
    // The chain is link2.json, link.json, real/data.json. The relative target of link.json counts
    // from the folder that holds the link, not from the working directory.
    fs::create_symlink(temp / "link.json", temp / "link2.json");
    ASSERT_TRUE(replace_file(temp / "link2.json", "new"));
    EXPECT_TRUE(fs::is_symlink(temp / "link.json"));
    EXPECT_TRUE(fs::is_symlink(temp / "link2.json"));
    EXPECT_EQ(read_file(temp / "real/data.json"), "new");
    EXPECT_EQ(mode_of(temp / "real/data.json"), 0644u);
    EXPECT_TRUE(others(temp / "real", "data.json").empty());

    // A link to a file not yet there creates that file.
    fs::create_symlink("real/later.json", temp / "dangling.json");
    ASSERT_TRUE(replace_file(temp / "dangling.json", "first"));
    EXPECT_TRUE(fs::is_symlink(temp / "dangling.json"));
    EXPECT_EQ(read_file(temp / "real/later.json"), "first");
    // There is no earlier mode to keep, so the private default applies.
    EXPECT_EQ(mode_of(temp / "real/later.json"), 0600u);
}

TEST(ReplaceFile, AFailureNamesTheStepAndLeavesTheOldFile) {
    TempFolder temp;
    {
        // Missing parent folders are not created, so the write step already fails.
        auto missing = replace_file(temp / "no/such/folder/out.csv", "x");
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().step, ReplaceStep::Write);
        EXPECT_EQ(errno_text(missing.error().error), "No such file or directory (os error 2)");
    }
    {
        // Renaming a file over a folder that is not empty fails after the write.
        fs::create_directories(temp / "occupied/inside");
        auto occupied = replace_file(temp / "occupied", "x");
        ASSERT_FALSE(occupied);
        EXPECT_EQ(occupied.error().step, ReplaceStep::Rename);
        // The temporary file had been written by the time the rename failed, and it must be gone
        // again.
        EXPECT_EQ(others(temp.path(), "occupied"), std::vector<std::string>{});
    }
    {
        // A link loop cannot be followed.
        fs::create_symlink(temp / "loop_b", temp / "loop_a");
        fs::create_symlink(temp / "loop_a", temp / "loop_b");
        auto loop = replace_file(temp / "loop_a", "x");
        ASSERT_FALSE(loop);
        EXPECT_EQ(loop.error().error, ELOOP);
    }
    // Root is not bound by the permission bits, so the replacement would succeed there.
    if (::geteuid() != 0) {
        // A folder the user may not write to keeps the old file as it was.
        fs::create_directories(temp / "locked");
        write_file(temp / "locked/out.csv", "old");
        ::chmod((temp / "locked").c_str(), 0500);
        // Mode 0500 forbids new entries in the folder. It is restored before the assertions, so
        // that a failed one cannot leave behind a folder that resists deletion.
        auto locked = replace_file(temp / "locked/out.csv", "new");
        ::chmod((temp / "locked").c_str(), 0700);
        ASSERT_FALSE(locked);
        EXPECT_EQ(locked.error().error, EACCES);
        EXPECT_EQ(read_file(temp / "locked/out.csv"), "old");
    }
}

TEST(ReplaceFile, ANamedTemporaryFileIsReplacedAndStaysWhenTheRenameFails) {
    TempFolder temp;
    // A leftover from an earlier write, with a wider mode: neither its content nor its 0666 may
    // reach the new file.
    write_file(temp / "settings.json.tmp", "torn {");
    ::chmod((temp / "settings.json.tmp").c_str(), 0666);
    ASSERT_TRUE(replace_file(temp / "settings.json", "{}", "settings.json.tmp"));
    EXPECT_EQ(read_file(temp / "settings.json"), "{}");
    EXPECT_EQ(mode_of(temp / "settings.json"), 0600u);
    EXPECT_FALSE(fs::exists(temp / "settings.json.tmp"));

    fs::remove(temp / "settings.json");
    // A folder with an entry now takes the target's name, so the write succeeds and the rename
    // fails.
    fs::create_directories(temp / "settings.json/occupied");
    auto failed = replace_file(temp / "settings.json", "{\"a\":1}", "settings.json.tmp");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().step, ReplaceStep::Rename);
    // Unlike an unnamed temporary file, one named by the caller stays, with the complete new
    // content.
    EXPECT_EQ(read_file(temp / "settings.json.tmp"), "{\"a\":1}");
}

}  // namespace
}  // namespace vorlane::base
