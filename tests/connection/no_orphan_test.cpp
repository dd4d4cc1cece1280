#include "../engine/test_support.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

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

TEST(NoOrphan, KillingTheWorkbenchWithSigkillTakesEveryDescendantAlong) {
    testing::TempDir dir;
    const std::string helper = ORPHAN_HELPER;
    const std::string engine = VORLANE_BIN_DIR "/vorlane-engine-double";
    const std::string ready = (dir / "ready").string();
    const std::string folder = dir.path().string();
    char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(engine.c_str()),
                    const_cast<char*>(ready.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    pid_t workbench = 0;
    ASSERT_EQ(::posix_spawn(&workbench, helper.c_str(), nullptr, nullptr, argv, environ), 0);

    const bool started = testing::eventually([&] { return std::filesystem::exists(ready); }, 20s);
    if (!started) {
        ::kill(workbench, SIGKILL);
        ::waitpid(workbench, nullptr, 0);
        FAIL() << "the helper did not start its engine";
    }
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
    pid_t grandchild = 0;
    grandchild_file >> grandchild;
    ASSERT_TRUE(descendants.count(grandchild)) << "the launched program's own child";
    for (pid_t child : descendants)
        EXPECT_TRUE(testing::process_alive(child));

    ::kill(workbench, SIGKILL);
    ::waitpid(workbench, nullptr, 0);
    for (pid_t child : descendants) {
        EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(child); }, 1s))
            << "child " << child << " outlived the workbench";
    }
}

}  // namespace
}  // namespace vorlane::connection
