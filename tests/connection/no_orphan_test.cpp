#include "../engine/test_support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

extern char** environ;

namespace vorlane::connection {
namespace {

using namespace std::chrono_literals;

// Every child of `pid`, from each of its threads' children lists.
std::set<pid_t> children_of(pid_t pid) {
    std::set<pid_t> children;
    const auto tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child; in >> child;)
            children.insert(child);
    }
    return children;
}

// Kills `pid` and reaps it, giving up after `limit`: a test never waits without a bound.
bool kill_and_reap(pid_t pid, std::chrono::milliseconds limit) {
    ::kill(pid, SIGKILL);
    return testing::eventually(
        [&] {
            const pid_t got = ::waitpid(pid, nullptr, WNOHANG);
            return got == pid || (got < 0 && errno == ECHILD);
        },
        limit);
}

TEST(NoOrphan, KillingTheWorkbenchWithSigkillTakesEveryDescendantAlong) {
#if defined(__SANITIZE_THREAD__)
    // The guardian between the workbench and each program is a forked copy of this process that
    // never runs another program: ThreadSanitizer's runtime, which it carries, holds back its
    // handler of the parent-death signal until its wait for the program ends, so what this test
    // is about cannot happen under it.
    GTEST_SKIP() << "not under ThreadSanitizer";
#endif
    testing::TempFolder dir;
    const std::string helper = ORPHAN_HELPER;
    const std::string engine = VORLANE_BIN_DIR "/vorlane-engine-double";
    const std::string ready = (dir / "ready").string();
    const std::string folder = dir.path().string();
    char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(engine.c_str()),
                    const_cast<char*>(ready.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    // The stand-in and its descendants write to a file, never to this test's own output: a
    // straggler holding the runner's pipe would keep the runner waiting for its end.
    const std::string output = (dir / "helper-output").string();
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t workbench = 0;
    const int spawned = ::posix_spawn(&workbench, helper.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    // Whatever the test finds, the stand-in does not outlive it.
    struct KillOnExit {
        pid_t pid;
        ~KillOnExit() {
            if (pid > 0)
                kill_and_reap(pid, 10s);
        }
    } kill_on_exit{workbench};

    ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(ready); }, 20s))
        << "the stand-in did not start its engine";
    const auto direct = children_of(workbench);
    ASSERT_EQ(direct.size(), 2u);  // the engine's and the launched program's process groups
    std::set<pid_t> descendants;
    for (auto pending = direct; !pending.empty();) {
        const pid_t next = *pending.begin();
        pending.erase(pending.begin());
        descendants.insert(next);
        for (pid_t child : children_of(next))
            pending.insert(child);
    }
    std::ifstream grandchild_file(dir / "grandchild");
    std::string grandchild_text;
    std::getline(grandchild_file, grandchild_text);
    const pid_t grandchild = std::atoi(grandchild_text.c_str());
    // The launched program's own child, like an engine the delegated agent starts.
    ASSERT_GT(grandchild, 0) << "'" << grandchild_text << "'";
    ASSERT_TRUE(testing::process_alive(grandchild));
    descendants.insert(grandchild);

    kill_on_exit.pid = -1;
    ASSERT_TRUE(kill_and_reap(workbench, 10s)) << "the stand-in did not end on SIGKILL";
    for (pid_t child : descendants) {
        EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(child); }, 1s))
            << "child " << child << " outlived the workbench";
    }
}

}  // namespace
}  // namespace vorlane::connection
