// The real program started without any display: the runtime report on standard error, exit 1,
// and nothing written to the user's folders.
#include "temp_folder.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Finished {
    // Stays -1 when the program could not be spawned or was ended by a signal, so neither case can
    // pass for a real exit code.
    int exit_code = -1;
    std::string stderr_text;
};

// Runs `program` with `environment`, collecting its standard error.
Finished run(const std::string& program, const std::vector<std::string>& environment) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard error becomes the pipe's write end; the read end is closed there
    // because only the parent reads.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    // Holds borrowed pointers into `environment`, which must stay unchanged until posix_spawn
    // returns. The closing null marks the end of the array.
    std::vector<char*> env;
    for (const auto& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    Finished finished;
    char buffer[4096];
    // Reads until end of file, which comes only once no process holds the write end. That is why
    // the parent closes its own copy first; otherwise this loop would block forever. Draining
    // before waitpid also keeps a child with much output from stalling on a full pipe.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        finished.stderr_text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    // After a failed spawn there is no child to wait for.
    if (spawned != 0)
        return finished;
    int status = 0;
    ::waitpid(pid, &status, 0);
    finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

TEST(NoDisplay, ReportsTheMissingRuntimeAndExitsWithOne) {
    const vorlane::testing::TempFolder folder;
    const fs::path& root = folder.path();
    // This is the child's whole environment, so DISPLAY and WAYLAND_DISPLAY are absent whatever
    // the tests run under, and the folders it would use all lie inside the temporary one.
    std::vector<std::string> environment = {
        "HOME=" + root.string(), "XDG_DATA_HOME=" + (root / "data").string(),
        "XDG_CONFIG_HOME=" + (root / "config").string(),
        "XDG_CACHE_HOME=" + (root / "cache").string(), "PATH=/usr/bin:/bin"};
    auto finished = run(std::string(VORLANE_BIN_DIR) + "/vorlane-workbench", environment);
    EXPECT_EQ(finished.exit_code, 1);
    EXPECT_NE(finished.stderr_text.find(
                  "Vorlane Workbench requires the WebKitGTK 4.1 runtime and a graphical display\n"
                  "See https://webkitgtk.org/ for installation instructions.\n"),
              std::string::npos)
        << finished.stderr_text;
    // Nothing else was started: no folder, log or setting.
    EXPECT_FALSE(fs::exists(root / "data"));
    EXPECT_FALSE(fs::exists(root / "config"));
}

}  // namespace
