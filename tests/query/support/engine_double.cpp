/*
 * Launches the double as a child process and learns from its standard error when it is ready.
 * start() writes the scenario to a fresh temporary folder, forks, and leaves a reader thread to
 * move lines from the pipe into the shared LogTail, which it then polls for the listening message.
 * The destructor undoes this in a fixed order: child, reader, pipe, folder.
 */
#include "engine_double.hpp"

#include "free_port.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>

namespace vorlane::query::testing {

namespace fs = std::filesystem;

namespace {

// Runs on the reader thread until end of file or a read error. It holds its own reference to the
// tail.
void read_lines(int fd, std::shared_ptr<core::LogTail> output) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(got));
        // One read may carry several lines or end inside one: "a\nb" pushes "a" and keeps "b"
        // until its newline arrives.
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            output->push_line(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    // A last line without a newline, as a dying process may leave, is still recorded.
    if (!pending.empty())
        output->push_line(pending);
}

}  // namespace

std::unique_ptr<EngineDouble> EngineDouble::start(const std::string& scenario_json,
                                                  std::string& why) {
    std::unique_ptr<EngineDouble> engine(new EngineDouble());
    char pattern[] = "/tmp/vorlane-double-XXXXXX";
    if (!::mkdtemp(pattern)) {
        why = "mkdtemp failed";
        return nullptr;
    }
    engine->folder_ = pattern;
    const fs::path scenario = engine->folder_ / "scenario.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child can open it.
    std::ofstream(scenario) << scenario_json;
    engine->port_ = free_port();

    int pipe_fds[2];
    // Close-on-exec drops both original ends in the child; only the copy made onto descriptor 2
    // survives there. With the parent's write end closed too, the child's exit gives the reader
    // its end of file.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        why = "pipe failed";
        return nullptr;
    }
    const std::string program = std::string(VORLANE_BIN_DIR) + "/vorlane-engine-double";
    const std::string port = std::to_string(engine->port_);
    const std::string approot = (engine->folder_ / "approot").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(pipe_fds[1], 2);
        ::setenv("VORLANE_DOUBLE_SCENARIO", scenario.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), "srv", "--pgsrv.address", "127.0.0.1",
                "--pgsrv.port", port.c_str(), "--approot", approot.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    // From here on the object owns the child, the pipe and the thread, so giving up below also
    // kills and cleans up through the destructor.
    engine->pid_ = child;
    engine->stderr_fd_ = pipe_fds[0];
    engine->reader_ = std::thread(read_lines, pipe_fds[0], engine->output_);

    // Generous, for a loaded machine; a double that starts returns as soon as it listens.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
        if (engine->lines_containing("listening on") > 0)
            return engine;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    why = "the engine double did not start listening";
    return nullptr;
}

EngineDouble::~EngineDouble() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // Must follow the kill: the reader blocks in read() until the write end is gone. The
    // descriptor is closed only after the join, so it is never closed under a running read.
    if (reader_.joinable())
        reader_.join();
    if (stderr_fd_ >= 0)
        ::close(stderr_fd_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::size_t EngineDouble::lines_containing(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& line : output_->last_lines(core::LogTail::kMaxLines))
        if (line.find(text) != std::string::npos)
            ++count;
    return count;
}

}  // namespace vorlane::query::testing
