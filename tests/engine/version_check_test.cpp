/*
 * Checks how a version is read from a program's output, first on plain strings and then by running
 * small shell scripts in the program's place. Each script is written to the same path and started
 * through check_engine_version, which yields either the version or an error text meant to be
 * shown. The cases cover which stream counts, the argument passed, the time limit, the cap on
 * output and a program that cannot start.
 */
#include "engine/version_check.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace vorlane::engine {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

TEST(ParseVersionOutput, RecognisesOnlyTheEnginesFirstLine) {
    struct Case {
        std::string output;
        std::optional<std::string> version;
    };
    // Blank lines before the first text are skipped, and that first line alone decides: a usage
    // line followed by a good version line gives nothing. Leading v letters are removed, so
    // "vv1.2.3-rc1" becomes "1.2.3-rc1", while a lone "v" leaves no version.
    const Case cases[] = {
        {"vorlane 0.9.1\n", "0.9.1"},
        {"vorlane vv1.2.3-rc1 (build 42) linux\n", "1.2.3-rc1"},
        {"\n  \n   vorlane 1.0  \r\n", "1.0"},
        {"vorlane\t2.0", "2.0"},
        {"vorlane\xE3\x80\x80"
         "3.1\n",
         "3.1"},  // U+3000 is white space too
        {"Vorlane 1.0\n", std::nullopt},
        {"vorlane version 1.0\n", std::nullopt},
        {"vorlane v\n", std::nullopt},
        {"vorlane\n", std::nullopt},
        {"usage: vorlane [options]\nvorlane 1.0\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_version_output(c.output), c.version) << c.output;
}

class VersionCheckTest : public ::testing::Test {
  protected:
    Result<std::string, std::string> check(const std::string& script,
                                           std::chrono::milliseconds limit = 10s) {
        testing::write_file(program, "#!/bin/sh\n" + script, true);
        return testing::run_on(runtime.executor(), check_engine_version(program, limit));
    }
    async::Runtime runtime{2, 1};
    TempFolder dir;
    std::filesystem::path program = dir / "vorlane";
};

TEST_F(VersionCheckTest, ReadsStandardOutputAndIgnoresTheExitCodeAndStandardError) {
    auto result = check("echo 'vorlane 1.0'; echo 'vorlane 9.9' >&2; exit 1\n");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "1.0");
}

TEST_F(VersionCheckTest, VersionOnStandardErrorIsNotRecognised) {
    auto result = check("echo 'vorlane 1.0' >&2\n");
    ASSERT_FALSE(result);
    EXPECT_EQ(
        result.error(),
        program.string() + " does not look like vorlane. Its --version output was not recognised.");
}

TEST_F(VersionCheckTest, PassesTheOneArgument) {
    // The script prints a version only when it gets exactly one argument and that is --version;
    // otherwise the output is empty and the check fails.
    auto result = check("[ \"$#\" = 1 ] && [ \"$1\" = --version ] && echo 'vorlane 4.2'\n");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "4.2");
}

TEST_F(VersionCheckTest, AProgramThatKeepsRunningIsKilledAtTheLimit) {
    const auto pid_file = dir / "pid";
    // The version line is printed before the sleep, so a good line does not count while the
    // program still runs. The exec keeps the pid that was written to the file.
    auto result =
        check("echo $$ > '" + pid_file.string() + "'; echo 'vorlane 1.0'; exec sleep 30\n", 300ms);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), program.string() + " --version did not answer within 0.3 seconds.");
    std::ifstream in(pid_file);
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(pid); }));
}

TEST_F(VersionCheckTest, OnlyTheFirst64KiBOfTheOutputAreRead) {
    // A version line of 5 MB: the rest is drained, so the program ends, and the version holds no
    // more than was read ("vorlane " takes 8 of the 64 KiB).
    auto result = check("printf 'vorlane 1'; head -c 5000000 /dev/zero | tr '\\0' '2'; echo\n");
    ASSERT_TRUE(result) << result.error().substr(0, 200);
    // With 64 KiB read, 65536 - 8 = 65528 characters remain: the 1 from printf, then 2s made from
    // zero bytes.
    EXPECT_EQ(result->size(), kVersionOutputBytes - 8);
    EXPECT_TRUE(result->starts_with("122"));
}

TEST_F(VersionCheckTest, AProgramThatCannotStart) {
    auto result = testing::run_on(runtime.executor(), check_engine_version(dir / "missing", 10s));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not run " + (dir / "missing").string() +
                                  ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vorlane::engine
