/*
 * Starts the engine double as a child process for the tests and watches it through its exit
 * status, its log file and its port. A process object spawns the program with its output sent to
 * files, polls for its exit and kills it on destruction. The server helper builds on that: it
 * picks a free port, launches the program inside a temporary folder and returns once a connection
 * is accepted, or records a test failure. The recorded exit code is shared state: once it is set,
 * the child has been reaped and its pid must not be used again.
 */
#include "double_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

// POSIX leaves it to the program to declare this variable itself.
extern char** environ;

namespace vorlane::double_engine::testing {

std::filesystem::path double_program() {
    return std::filesystem::path(VORLANE_BIN_DIR) / "vorlane-engine-double";
}

TempFolder::TempFolder() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    // path_ is set only when the folder was really created.
    std::string pattern = (std::filesystem::temp_directory_path() / "double-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempFolder::~TempFolder() {
    // The overload that takes an error code reports a failed removal without throwing, which
    // matters in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

DoubleProcess::DoubleProcess(const std::vector<std::string>& arguments,
                             const std::optional<std::filesystem::path>& scenario,
                             const std::filesystem::path& stdout_file,
                             const std::filesystem::path& stderr_file) {
    const std::string program = double_program().string();
    // posix_spawn takes pointers to non-const characters, hence the casts. The pointers refer to
    // the program string and the caller's arguments, which must both stay alive until the spawn,
    // and the list has to end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // An inherited scenario variable is dropped, so a test that passes no scenario is not
        // steered by the shell it was started from, and one that passes its own does not get two
        // entries.
        if (std::string(*entry).rfind("VORLANE_DOUBLE_SCENARIO=", 0) != 0) {
            environment.emplace_back(*entry);
        }
    }
    if (scenario) {
        environment.push_back("VORLANE_DOUBLE_SCENARIO=" + scenario->string());
    }
    // The pointers are collected only after the list is complete, since a later push_back could
    // move the strings and leave them dangling.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Truncating matters when the same file is used again: DoubleServer searches the log for its
    // start messages, and text left by an earlier attempt would mislead it.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        // After a failed spawn the pid is unspecified, so it is set to -1, and the pid_ > 0 checks
        // elsewhere keep kill and waitpid away from it.
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << program;
    }
    posix_spawn_file_actions_destroy(&actions);
}

DoubleProcess::~DoubleProcess() {
    // A child whose exit code is known has already been reaped and its pid may belong to another
    // process, so it is left alone. Otherwise the wait after SIGKILL removes the zombie.
    if (pid_ > 0 && !exit_code_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::optional<int> DoubleProcess::wait_for_exit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_code_ && pid_ > 0) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs. The child is checked before the deadline,
        // so even a limit of zero makes one real check, which running() depends on.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // An exit with code 7 gives 7, and death by SIGKILL, signal 9, gives 128 + 9 = 137.
            // The value is kept because a child can be reaped only once; later calls return it at
            // once.
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exit_code_;
}

void DoubleProcess::terminate() {
    if (pid_ > 0 && !exit_code_) {
        ::kill(pid_, SIGTERM);
    }
}

bool DoubleProcess::running() {
    return !wait_for_exit(std::chrono::milliseconds(0));
}

std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at zero, which lets the kernel choose an unused one; getsockname then reads
    // it back. The socket is closed before returning, so the port is not reserved. If any step
    // fails the result is 0.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

namespace {

bool accepts_connections(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

DoubleServer::DoubleServer(const std::optional<std::string>& scenario_json,
                           const std::filesystem::path& approot) {
    std::optional<std::filesystem::path> scenario;
    if (scenario_json) {
        scenario = folder_.path() / "scenario.json";
        write_file(*scenario, *scenario_json);
    }
    // A caller that passes its own approot can start a second server on the data of the first;
    // otherwise the data goes away with the private folder.
    const std::filesystem::path data = approot.empty() ? folder_.path() / "data" : approot;
    // The port was free when chosen; another test may take it first, so a refused bind retries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = free_port();
        // emplace destroys the previous attempt first, which kills and reaps it before the next
        // one opens the same log file.
        process_.emplace(
            std::vector<std::string>{"srv", "--pgsrv.address", "127.0.0.1", "--pgsrv.port",
                                     std::to_string(port_), "--approot", data.string(),
                                     "--pgsrv.debug.enable"},
            scenario, folder_.path() / "stdout.txt", folder_.path() / "stderr.txt");
        const auto deadline = std::chrono::steady_clock::now() + kLimits.start;
        while (std::chrono::steady_clock::now() < deadline && process_->running()) {
            // The log line comes once the listener is up; connecting earlier would be refused.
            if (log().find("listening on") != std::string::npos && accepts_connections(port_)) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Only a log that says "cannot listen" is worth a new port. Any other end, such as a
        // timeout or an early exit, would repeat, so it goes straight to the failure below, with
        // ready_ not set.
        if (log().find("cannot listen") == std::string::npos) {
            break;
        }
    }
    ADD_FAILURE() << "the double did not start listening; its log:\n" << log();
}

std::string DoubleServer::log() const {
    return read_file(folder_.path() / "stderr.txt");
}

std::string read_file(const std::filesystem::path& path) {
    // A missing file reads as an empty string, which lets callers poll for a file the child has
    // not created yet.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace vorlane::double_engine::testing
