#pragma once

#include "base/result.hpp"
#include "base/unique_fd.hpp"
#include "platform/child_command.hpp"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::platform {

class GroupRegistry;

// Where one of the child's standard streams goes.
enum class Stdio { Null, Pipe };

// What to start, and where its streams go. The child inherits the environment unchanged.
struct ChildSpec {
    ChildCommand command;
    Stdio input = Stdio::Null;
    Stdio output = Stdio::Null;
    Stdio error = Stdio::Pipe;
};

// Why a start failed: `Start` when the program could not be run (missing file, no access, bad
// folder), `Tie` when it could not be put into its own process group with the parent-death signal.
struct SpawnError {
    enum class Stage { Start, Tie };
    Stage stage = Stage::Start;
    int error = 0;  // errno
};

// How a child ended: an exit code when it exited, the signal when one ended it.
struct ExitStatus {
    std::optional<int> code;
    std::optional<int> signal;
};

// A started child: a small guardian process that leads the child's own process group and runs the
// program inside it. The guardian ends the way the program ended (exit code or signal); when the
// thread that started it ends, it kills the whole group, the program's own children included.
// Releasing the object kills the group and reaps the guardian. Used by one owner at a time.
class ChildProcess {
  public:
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();

    // The guardian's pid, which is also the process group's id.
    pid_t pid() const noexcept { return pid_; }

    // The pipe ends for the child's streams; empty for a stream that is not piped or was taken.
    base::UniqueFd take_input() noexcept { return std::move(input_); }
    base::UniqueFd take_output() noexcept { return std::move(output_); }
    base::UniqueFd take_error() noexcept { return std::move(error_); }

    // A descriptor that becomes readable when the child ends (pidfd), or -1 when the kernel has
    // none; owned by the child object.
    int exit_fd() const noexcept { return exit_fd_.get(); }

    // Sends SIGKILL to the child's process group. Does nothing once the child has been reaped.
    void kill_group() noexcept;

    // The end, when the child has ended: kills what is left of its group and reaps it. Returns
    // nothing while it runs. Once reaped, returns the same status again.
    std::optional<ExitStatus> try_reap() noexcept;

    // Blocks until the child ends, then as try_reap.
    ExitStatus wait() noexcept;

  private:
    friend Result<ChildProcess, SpawnError> spawn_child(const ChildSpec&,
                                                        std::shared_ptr<GroupRegistry>);
    ChildProcess() = default;
    std::optional<ExitStatus> reap(bool block) noexcept;
    void destroy() noexcept;

    pid_t pid_ = -1;
    // Set once reaped: the pid may then be reused by another process, so nothing is sent to it.
    std::optional<ExitStatus> status_;
    base::UniqueFd input_, output_, error_, exit_fd_;
    // The job that tracks this child's group, if any.
    std::shared_ptr<GroupRegistry> registry_;
};

// Starts the child: fork a guardian into a new process group with the parent-death signal armed,
// which starts the program with PR_SET_PDEATHSIG(SIGKILL) of its own, every signal disposition and
// the signal mask at their defaults (SIGPIPE included), and every descriptor but the three standard
// streams closed at exec. Fails with the stage and errno of the step that failed; then nothing
// keeps running. The parent-death signal follows the calling thread: call it from a thread that
// outlives the child (a job's own thread, or a runtime worker thread).
Result<ChildProcess, SpawnError> spawn_child(const ChildSpec& spec,
                                             std::shared_ptr<GroupRegistry> registry = nullptr);

// Makes writes to a closed pipe fail with EPIPE instead of ending the application. Called once at
// start-up; children get the default back before exec.
void ignore_sigpipe() noexcept;

}  // namespace vorlane::platform
