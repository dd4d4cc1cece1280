/*
 * Runs real shell scripts and small programs as supervised children and checks how their ends,
 * their standard error and their start failures are reported. The fixture supplies a job that the
 * children are started in and a runtime whose executor records their ends and output. That
 * recording happens in the background, so the tests poll with a time limit or wait on the exit
 * watch before they compare. A receiver taken from exit() stays readable after the child object or
 * the job is released, which the release tests rely on.
 */
#include "platform/supervised_child.hpp"

#include "platform/piped_child.hpp"
#include "platform/process_job.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace vorlane::platform {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

class SupervisedChildTest : public ::testing::Test {
  protected:
    // A failed start is recorded as a test failure here but cannot end the calling test, so the
    // caller then gets a null pointer.
    std::unique_ptr<SupervisedChild> start(const std::string& script, bool piped = false) {
        auto child =
            spawn_supervised(*job, runtime.executor(), {"/bin/sh", {"-c", script}, dir.path()},
                             piped ? Stdio::Pipe : Stdio::Null);
        EXPECT_TRUE(child) << (child ? "" : child.error().text);
        return child ? std::move(*child) : nullptr;
    }
    // The recorded end, waiting for it.
    ExitRecord end_of(SupervisedChild& child) {
        EXPECT_TRUE(testing::eventually([&] { return child.end().has_value(); }));
        // If no end arrives within the polling limit, a default record is returned, so the
        // caller's comparison still runs instead of reading an empty optional.
        return child.end().value_or(ExitRecord{});
    }
    void stop(SupervisedChild& child, std::chrono::milliseconds limit = 5s) {
        testing::run_on(runtime.executor(), stop_child(child, limit));
    }

    // Members are destroyed in reverse order: the folder, then the job, then the runtime. The
    // executor handed to each child therefore still exists while the job is released.
    async::Runtime runtime{2, 1};
    std::unique_ptr<platform::ProcessJob> job = std::move(*platform::ProcessJob::create());
    TempFolder dir;
};

TEST_F(SupervisedChildTest, AChildThatEndsAtOnceRecordsItsExitCode) {
    auto child = start("exit 7");
    EXPECT_EQ(end_of(*child), (ExitRecord{7, false}));
    stop(*child);  // nobody needs the request; returns at once
    EXPECT_EQ(*child->end(), (ExitRecord{7, false}));
}

TEST_F(SupervisedChildTest, StopKillsTheWholeGroupAndRecordsKilled) {
    const auto pid_file = dir / "grandchild";
    auto child = start("sleep 30 & echo $! > '" + pid_file.string() + "'; wait");
    // The shell creates the file before echo writes to it, so existence alone is not enough. For a
    // missing file file_size returns the largest value, which is also above 0; the error code
    // rules that case out.
    ASSERT_TRUE(testing::eventually([&] {
        std::error_code missing;
        return std::filesystem::file_size(pid_file, missing) > 0 && !missing;
    }));
    std::ifstream in(pid_file);
    pid_t grandchild = 0;
    in >> grandchild;
    stop(*child);
    // A child ended by a signal has no exit code, so the record holds nullopt and the killed flag.
    EXPECT_EQ(*child->end(), (ExitRecord{std::nullopt, true}));
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(grandchild); }));
    stop(*child);  // a second stop sends nothing and returns
}

TEST_F(SupervisedChildTest, CapturesStandardErrorLineByLine) {
    // The shell's printf turns \377 into the byte 0xFF, which is not valid UTF-8 and comes back as
    // U+FFFD. The final c has no line feed and must still arrive as a line.
    auto child = start("printf 'a\\r\\nb\\nmid\\rdle\\n\\377x\\nc' >&2");
    end_of(*child);
    const std::vector<std::string> expected = {"a", "b", "mid\rdle", "\xEF\xBF\xBDx", "c"};
    EXPECT_TRUE(testing::eventually([&] { return child->log()->last_lines(10) == expected; }));
}

TEST_F(SupervisedChildTest, TheEndIsRecordedOnlyAfterTheLastLineWasRead) {
    // Starts and failures read the tail as soon as the end is recorded: what the child wrote last
    // (usually why it ended) must be there by then.
    for (int round = 0; round < 20; ++round) {
        auto child = start("i=0; while [ $i -lt 300 ]; do echo \"line $i\"; i=$((i+1)); done >&2");
        ASSERT_TRUE(child);
        auto exit = child->exit();
        // Waits on the watch and then reads the log once, without polling: a retry would hide an
        // end recorded before the last line.
        const auto record = testing::run_on(
            runtime.executor(), exit.wait_until([](const auto& end) { return end.has_value(); }));
        ASSERT_TRUE(record);
        ASSERT_EQ(child->log()->last_lines(1), std::vector<std::string>{"line 299"})
            << "round " << round;
    }
}

TEST_F(SupervisedChildTest, AStragglerHoldingStandardErrorDelaysTheEndOnlyBriefly) {
    // setsid takes the straggler out of the child's group, so killing the group misses it; the
    // child ends once the straggler has written its pid.
    const auto pid_file = dir / "straggler";
    const std::string quoted = "'" + pid_file.string() + "'";
    // With sh -c, the word after the script becomes $0, here the pid file. The exec keeps the
    // shell's pid for sleep, so the number in the file is that of the process holding the pipe.
    auto child =
        start("setsid sh -c 'echo $$ > \"$0\"; exec sleep 30' " + quoted + " & while [ ! -s " +
              quoted + " ]; do sleep 0.01; done; echo bye >&2; exit 2");
    ASSERT_TRUE(child);
    // The polling limit is 5 seconds and the straggler sleeps for 30, so this passes only if the
    // end does not wait for the pipe to close.
    EXPECT_EQ(end_of(*child), (ExitRecord{2, false}));
    EXPECT_EQ(child->log()->last_lines(1), std::vector<std::string>{"bye"});
    std::ifstream in(pid_file);
    pid_t straggler = 0;
    in >> straggler;
    // Must hold before the kill below: a pid of 0 would signal the test's own process group.
    ASSERT_GT(straggler, 0);
    EXPECT_TRUE(testing::process_alive(straggler));  // it still held the pipe
    ::kill(straggler, SIGKILL);
}

TEST_F(SupervisedChildTest, AMissingProgramIsAStartError) {
    auto child = spawn_supervised(*job, runtime.executor(), {dir / "nope", {}, dir.path()});
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().kind, SupervisorError::Kind::Start);
    EXPECT_EQ(child.error().text, "Could not start " + (dir / "nope").string() +
                                      ": No such file or directory (os error 2)");

    // Here the program exists and the working folder does not. The error text is the same and
    // names the program, not the folder.
    auto bad_folder =
        spawn_supervised(*job, runtime.executor(), {"/bin/true", {}, dir / "nowhere"});
    ASSERT_FALSE(bad_folder);
    EXPECT_EQ(bad_folder.error().text,
              "Could not start /bin/true: No such file or directory (os error 2)");
}

TEST_F(SupervisedChildTest, ArgumentsArriveIntact) {
    const std::string json = R"({"a b":"c\\d","q":"\"x\""})";
    // The word "sh" fills $0, so the JSON text arrives as $1, and printf writes it back unchanged
    // for the comparison.
    auto with_argument =
        spawn_supervised(*job, runtime.executor(),
                         {"/bin/sh", {"-c", "printf '%s\\n' \"$1\" >&2", "sh", json}, dir.path()});
    ASSERT_TRUE(with_argument);
    end_of(**with_argument);
    EXPECT_TRUE(testing::eventually(
        [&] { return (*with_argument)->log()->last_lines(1) == std::vector<std::string>{json}; }));
}

TEST_F(SupervisedChildTest, PipedChildTalksAndDiesWhenReleased) {
    auto process = spawn_piped(*job, runtime.executor(), {"/bin/cat", {}, dir.path()});
    ASSERT_TRUE(process);
    ASSERT_EQ(::write(process->input.get(), "ping\n", 5), 5);
    char buffer[5];
    ASSERT_EQ(::read(process->output.get(), buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "ping\n");
    // The receiver has to be taken before the reset, since the child object is gone afterwards.
    auto exit = process->child->exit();
    process->child.reset();
    EXPECT_TRUE(testing::eventually([&] { return exit.current().value.has_value(); }));
    EXPECT_EQ(*exit.current().value, (ExitRecord{std::nullopt, true}));
}

TEST_F(SupervisedChildTest, APipedChildThatCannotStartSaysSo) {
    auto process = spawn_piped(*job, runtime.executor(), {dir / "nope", {}, dir.path()});
    ASSERT_FALSE(process);
    EXPECT_EQ(process.error().kind, SupervisorError::Kind::Start);
    EXPECT_EQ(process.error().text, "Could not start " + (dir / "nope").string() +
                                        ": No such file or directory (os error 2)");
}

TEST_F(SupervisedChildTest, ReleasingTheJobKillsItsChildren) {
    // The exec replaces the shell, so sleep itself is the direct child and no second process is
    // involved.
    auto child = start("exec sleep 30");
    auto exit = child->exit();
    job.reset();
    EXPECT_TRUE(testing::eventually([&] { return exit.current().value.has_value(); }));
    // Only the missing exit code is checked; the killed flag is left open for a child that ended
    // through its job.
    EXPECT_FALSE(exit.current().value->exit_code);
}

}  // namespace
}  // namespace vorlane::platform
