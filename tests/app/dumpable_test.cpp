// The program marks itself not dumpable before anything else: a crash leaves no core file with an
// API key in it, and other processes of the same user cannot read its memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/run_app.hpp"
#include "temp_folder.hpp"

namespace {

// The exit code of a child that runs the program without a display (it returns at once) and then
// exits with the dumpable flag it is left with.
int dumpable_after_a_run(const std::filesystem::path& home) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            ::setenv(name, home.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        char program[] = "vorlane-workbench";
        char* argv[] = {program, nullptr};
        vorlane::app::run_app(1, argv);
        ::_exit(::prctl(PR_GET_DUMPABLE));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessPrivacy, TheProgramIsNotDumpable) {
    ASSERT_EQ(::prctl(PR_GET_DUMPABLE), 1);
    const vorlane::testing::TempFolder home;
    EXPECT_EQ(dumpable_after_a_run(home.path()), 0);
}

}  // namespace
