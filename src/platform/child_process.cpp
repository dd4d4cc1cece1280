#include "platform/child_process.hpp"

#include "platform/group_registry.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace vorlane::platform {

void GroupRegistry::kill_all() noexcept {
    std::lock_guard lock(mutex_);
    for (pid_t group : groups_)
        ::killpg(group, SIGKILL);
}

namespace {

// What the child writes to the parent when a step before exec fails.
struct ChildFailure {
    int stage;
    int error;
};

[[noreturn]] void report_and_exit(int report_fd, SpawnError::Stage stage, int error) {
    ChildFailure failure{static_cast<int>(stage), error};
    [[maybe_unused]] ssize_t ignored = ::write(report_fd, &failure, sizeof failure);
    ::_exit(127);
}

// Points standard stream `target` at `source`; a descriptor that already is `target` only loses
// its close-on-exec flag.
bool redirect(int source, int target) {
    if (source == target)
        return ::fcntl(target, F_SETFD, 0) == 0;
    return ::dup2(source, target) == target;
}

// What the forked side needs to start the program; everything prepared before fork.
struct ExecPlan {
    const char* program;
    char* const* argv;
    const char* folder;  // null: stay where the parent is
    const int* stdio;    // three descriptors for the standard streams
    int report_fd;
    const sigset_t* empty_mask;
};

// From fork to exec only async-signal-safe calls are made: another thread of the parent may have
// held any lock when it forked.

void reset_signals(const sigset_t& empty_mask) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &dfl, nullptr);
    ::sigprocmask(SIG_SETMASK, &empty_mask, nullptr);
}

[[noreturn]] void exec_program(const ExecPlan& plan) {
    reset_signals(*plan.empty_mask);
    for (int fd = 0; fd < 3; ++fd) {
        if (!redirect(plan.stdio[fd], fd))
            report_and_exit(plan.report_fd, SpawnError::Stage::Start, errno);
    }
    if (plan.folder != nullptr && ::chdir(plan.folder) != 0) {
        report_and_exit(plan.report_fd, SpawnError::Stage::Start, errno);
    }
    // Descriptors that others opened without O_CLOEXEC must not leak into the child either.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(plan.program, plan.argv, environ);
    report_and_exit(plan.report_fd, SpawnError::Stage::Start, errno);
}

void kill_own_group(int) {
    ::killpg(0, SIGKILL);
}

// The group's guardian: the parent-death signal reaches only a direct child, so this small process
// stands between the application and the program. When the application dies it kills the whole
// group, the program's own children included; otherwise it waits for the program and ends the way
// the program ended.
[[noreturn]] void run_guardian(const ExecPlan& plan, pid_t parent) {
    reset_signals(*plan.empty_mask);
    struct sigaction end_group {};
    end_group.sa_handler = &kill_own_group;
    ::sigaction(SIGTERM, &end_group, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        report_and_exit(plan.report_fd, SpawnError::Stage::Tie, errno);
    // The parent may have died before the death signal was armed.
    if (::getppid() != parent)
        kill_own_group(0);

    const pid_t guardian = ::getpid();
    // The raw system call: glibc's fork would run fork handlers, which may take locks.
    const auto program = static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
    if (program < 0)
        report_and_exit(plan.report_fd, SpawnError::Stage::Start, errno);
    if (program == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            report_and_exit(plan.report_fd, SpawnError::Stage::Tie, errno);
        if (::getppid() != guardian)
            ::_exit(127);
        exec_program(plan);
    }
    // Holding no pipe end, so the program's streams end when it does.
    ::syscall(SYS_close_range, 0U, ~0U, 0U);
    int status = 0;
    while (::waitpid(program, &status, 0) < 0) {
        if (errno != EINTR)
            ::_exit(127);
    }
    if (WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    const int sig = WTERMSIG(status);
    const struct rlimit no_core {};
    ::setrlimit(RLIMIT_CORE, &no_core);  // the program's crash is reported, not dumped twice
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    ::kill(guardian, sig);
    ::_exit(128 + sig);
}

[[noreturn]] void run_child(const ExecPlan& plan, pid_t parent) {
    if (::setpgid(0, 0) != 0)
        report_and_exit(plan.report_fd, SpawnError::Stage::Tie, errno);
    run_guardian(plan, parent);
}

struct Pipe {
    base::UniqueFd read, write;
};

Result<Pipe, int> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return fail(errno);
    return Pipe{base::UniqueFd(fds[0]), base::UniqueFd(fds[1])};
}

}  // namespace

void ignore_sigpipe() noexcept {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

Result<ChildProcess, SpawnError> spawn_child(const ChildSpec& spec,
                                             std::shared_ptr<GroupRegistry> registry) {
    auto start_error = [](int error) { return fail(SpawnError{SpawnError::Stage::Start, error}); };

    // Everything the child needs is prepared before fork.
    const std::string program = spec.command.program.string();
    std::vector<std::string> argument_texts;
    argument_texts.push_back(program);
    argument_texts.insert(argument_texts.end(), spec.command.arguments.begin(),
                          spec.command.arguments.end());
    std::vector<char*> argv;
    for (auto& text : argument_texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const std::string folder = spec.command.working_folder.string();
    sigset_t empty_mask;
    sigemptyset(&empty_mask);

    base::UniqueFd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!null_device)
        return start_error(errno);
    ChildProcess child;
    base::UniqueFd child_ends[3];
    const Stdio modes[3] = {spec.input, spec.output, spec.error};
    base::UniqueFd* parent_ends[3] = {&child.input_, &child.output_, &child.error_};
    for (int fd = 0; fd < 3; ++fd) {
        if (modes[fd] == Stdio::Null)
            continue;
        auto pipe = make_pipe();
        if (!pipe)
            return start_error(pipe.error());
        // The child reads its input and writes its output and error.
        const bool child_reads = fd == 0;
        child_ends[fd] = std::move(child_reads ? pipe->read : pipe->write);
        *parent_ends[fd] = std::move(child_reads ? pipe->write : pipe->read);
    }
    int stdio[3];
    for (int fd = 0; fd < 3; ++fd)
        stdio[fd] = child_ends[fd] ? child_ends[fd].get() : null_device.get();
    auto report = make_pipe();
    if (!report)
        return start_error(report.error());

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return start_error(errno);
    if (pid == 0) {
        run_child({program.c_str(), argv.data(), folder.empty() ? nullptr : folder.c_str(), stdio,
                   report->write.get(), &empty_mask},
                  parent);
    }
    // Also set from this side, so the group exists before anyone signals it.
    ::setpgid(pid, pid);
    report->write.reset();
    for (auto& end : child_ends)
        end.reset();

    ChildFailure failure{};
    ssize_t got;
    do {
        got = ::read(report->read.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        int ignored;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
        return fail(SpawnError{static_cast<SpawnError::Stage>(failure.stage), failure.error});
    }

    child.pid_ = pid;
    child.exit_fd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    child.registry_ = std::move(registry);
    if (child.registry_)
        child.registry_->add(pid);
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      status_(std::move(other.status_)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)),
      exit_fd_(std::move(other.exit_fd_)),
      registry_(std::move(other.registry_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        destroy();
        pid_ = std::exchange(other.pid_, -1);
        status_ = std::move(other.status_);
        input_ = std::move(other.input_);
        output_ = std::move(other.output_);
        error_ = std::move(other.error_);
        exit_fd_ = std::move(other.exit_fd_);
        registry_ = std::move(other.registry_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    destroy();
}

void ChildProcess::destroy() noexcept {
    if (pid_ < 0)
        return;
    input_.reset();
    output_.reset();
    error_.reset();
    kill_group();
    wait();
    pid_ = -1;
}

void ChildProcess::kill_group() noexcept {
    if (pid_ < 0 || status_)
        return;
    ::killpg(pid_, SIGKILL);
}

std::optional<ExitStatus> ChildProcess::reap(bool block) noexcept {
    if (pid_ < 0 || status_)
        return status_;
    // Look without reaping first: while the leader is a zombie its group id cannot be reused, so
    // whatever it left running in its group can still be killed safely.
    siginfo_t info{};
    int rc;
    do {
        rc = ::waitid(P_PID, pid_, &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        status_ = ExitStatus{};  // not our child any more (reaped elsewhere): nothing to read
        return status_;
    }
    if (info.si_pid == 0)
        return std::nullopt;
    ::killpg(pid_, SIGKILL);
    auto reap_now = [&] {
        int wstatus = 0;
        pid_t got;
        do {
            got = ::waitpid(pid_, &wstatus, 0);
        } while (got < 0 && errno == EINTR);
        ExitStatus status;
        if (got == pid_ && WIFEXITED(wstatus))
            status.code = WEXITSTATUS(wstatus);
        if (got == pid_ && WIFSIGNALED(wstatus))
            status.signal = WTERMSIG(wstatus);
        status_ = status;
        return true;
    };
    if (registry_) {
        registry_->reap_locked(pid_, reap_now);
    } else {
        reap_now();
    }
    return status_;
}

std::optional<ExitStatus> ChildProcess::try_reap() noexcept {
    return reap(false);
}

ExitStatus ChildProcess::wait() noexcept {
    return *reap(true);
}

}  // namespace vorlane::platform
