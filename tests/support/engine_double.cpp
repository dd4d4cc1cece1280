/*
 * Runs the engine double as a child process, either for a single run or as a server that tests can
 * connect to. DoubleProcess prepares the arguments, environment and standard streams, spawns the
 * child, and reaps it in wait_for_exit or the destructor. With a line sink, standard error passes
 * through a pipe to a reader thread, which feeds both the sink and the file. DoubleServer chooses
 * a port, starts a DoubleProcess and polls the standard-error file until the double reports that
 * it listens; its log queries read that same file.
 */
#include "engine_double.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "free_port.hpp"

extern char** environ;

namespace vorlane::testing {
namespace {

// Hands each line of the pipe to `sink`, then appends it to `file`, until the writer closes the
// pipe: a line found in the file has reached the sink.
void copy_lines(int fd, std::filesystem::path file, LineSink sink) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const auto pass_on = [&](const std::string& line) {
        sink(line);
        out << line << '\n';
        // The log is read through separate opens of the file, so a line left in this stream's
        // buffer would be invisible to them.
        out.flush();
    };
    // A read may stop in the middle of a line, so the rest waits here: "ab\ncd" followed by "e\n"
    // gives the lines "ab" and "cde".
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            pass_on(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    // A last line without a line feed still counts; the file gains the line feed it lacked.
    if (!pending.empty())
        pass_on(pending);
    ::close(fd);
}

// An inherited scenario variable is dropped even when no scenario is given. The prefix includes
// the equals sign, so variables whose names merely begin the same way are kept.
std::vector<std::string> environment_with(const std::optional<std::filesystem::path>& scenario) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!std::string_view(*entry).starts_with("VORLANE_DOUBLE_SCENARIO="))
            environment.emplace_back(*entry);
    if (scenario)
        environment.push_back("VORLANE_DOUBLE_SCENARIO=" + scenario->string());
    return environment;
}

}  // namespace

std::filesystem::path engine_double_program() {
    return std::filesystem::path(VORLANE_BIN_DIR) / "vorlane-engine-double";
}

DoubleProcess::DoubleProcess(const std::vector<std::string>& arguments,
                             const std::optional<std::filesystem::path>& scenario,
                             const std::filesystem::path& stdout_file,
                             const std::filesystem::path& stderr_file, LineSink stderr_lines) {
    const std::string program = engine_double_program().string();
    // argv and envp hold borrowed pointers, so program, arguments and environment must stay alive
    // and unchanged until posix_spawn returns.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    auto environment = environment_with(scenario);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipe_fds[2] = {-1, -1};
    // O_CLOEXEC closes both pipe ends in the child; the copy that dup2 makes as standard error
    // stays open. A stray write end would keep the reader from seeing the end of the pipe.
    if (stderr_lines && ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot create a pipe for the double's standard error";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (stderr_lines)
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        // The pid is unspecified after a failed spawn; -1 keeps the destructor and terminate from
        // signalling an unrelated process.
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << program;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (stderr_lines) {
        ::close(pipe_fds[1]);
        // The parent's write end is closed by now, so the reader finishes once the child's end
        // closes, or at once if the start failed. The thread takes over the read end, which
        // copy_lines closes.
        stderr_reader_ = std::thread(copy_lines, pipe_fds[0], stderr_file, std::move(stderr_lines));
    }
}

DoubleProcess::~DoubleProcess() {
    // A stored exit code means the child is already reaped and its pid may belong to another
    // process. Killing comes before the join below, because the reader waits for the pipe to
    // close.
    if (pid_ > 0 && !exit_code_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (stderr_reader_.joinable())
        stderr_reader_.join();
}

// Polls every 10 ms and stores the result, so later calls return it at once. The deadline is
// tested after waitpid, so a limit of 0 still checks once. A child ended by SIGKILL, signal 9,
// gives 137.
std::optional<int> DoubleProcess::wait_for_exit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_code_ && pid_ > 0) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exit_code_;
}

void DoubleProcess::terminate() {
    if (pid_ > 0 && !exit_code_)
        ::kill(pid_, SIGTERM);
}

// This can reap the child: if it has just ended, its exit code is stored for later calls.
bool DoubleProcess::running() {
    return !wait_for_exit(std::chrono::milliseconds(0));
}

DoubleServer::DoubleServer(const std::optional<std::string>& scenario_json,
                           const std::filesystem::path& approot, LineSink stderr_lines,
                           bool debug) {
    std::optional<std::filesystem::path> scenario;
    if (scenario_json) {
        scenario = folder_.path() / "scenario.json";
        write_file(*scenario, *scenario_json);
    }
    const std::filesystem::path data = approot.empty() ? folder_.path() / "data" : approot;
    // The port was free when chosen; another test may take it first, so a refused bind retries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = free_port();
        // Ends the previous attempt's process and reader before the next attempt reuses the same
        // output files.
        process_.reset();
        std::vector<std::string> arguments{"srv",          "--pgsrv.address",     "127.0.0.1",
                                           "--pgsrv.port", std::to_string(port_), "--approot",
                                           data.string()};
        if (debug)
            arguments.push_back("--pgsrv.debug.enable");
        // The sink is copied, not moved, so that a further attempt still has it.
        process_.emplace(arguments, scenario, folder_.path() / "stdout.txt",
                         folder_.path() / "stderr.txt", stderr_lines);
        const auto deadline = std::chrono::steady_clock::now() + kDoubleLimits.start;
        // Checking running() ends the wait as soon as the double exits, instead of using up the
        // whole start limit.
        while (std::chrono::steady_clock::now() < deadline && process_->running()) {
            // The double writes the line once it listens. Checking by connecting instead would add
            // a connection to its log that tests counting connections would see.
            if (log().find("listening on") != std::string::npos) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Only a refused port is worth another attempt with a new one; other failures go straight
        // to the report, with ready_ still false.
        if (log().find("cannot listen") == std::string::npos)
            break;
    }
    ADD_FAILURE() << "the double did not start listening; its log:\n" << log();
}

std::string DoubleServer::log() const {
    return read_file(folder_.path() / "stderr.txt");
}

std::size_t DoubleServer::lines_containing(const std::string& text) const {
    // Counts lines, not occurrences: a line holding the text twice adds 1.
    std::istringstream lines(log());
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos)
            ++count;
    return count;
}

}  // namespace vorlane::testing
