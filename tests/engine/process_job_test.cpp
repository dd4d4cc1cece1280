#include "platform/process_job.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace vorlane::platform {
namespace {

// The address space this process uses now, in bytes (0 when it cannot be read).
std::size_t address_space_in_use() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoul(line.substr(7)) * 1024;
    }
    return 0;
}

// Starts a child whose argument cannot be copied once the address space is nearly full, and exits
// with 0 when the start failed with ENOMEM.
[[noreturn]] void spawn_without_memory() {
    auto job = ProcessJob::create();
    if (!job)
        ::_exit(2);
    ChildSpec spec;
    spec.command = {"/bin/true", {std::string(256u << 20, 'x')}, {}};
    // Room for small allocations only: copying the argument on the job's thread fails.
    const rlim_t room = address_space_in_use() + (64u << 20);
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    auto started = (*job)->spawn(spec);
    ::_exit(!started && started.error().error == ENOMEM ? 0 : 1);
}

TEST(ProcessJobDeathTest, AStartThatRunsOutOfMemoryIsAnErrorValue) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers map terabytes of shadow memory, which no address-space limit leaves room
    // for (and AddressSanitizer's allocator ends the program where new would throw): the path
    // under test cannot occur.
    GTEST_SKIP() << "not under a sanitizer";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(spawn_without_memory(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorlane::platform
