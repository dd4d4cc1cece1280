#pragma once

#include "async/oneshot.hpp"
#include "async/watch.hpp"
#include "base/result.hpp"
#include "base/unique_fd.hpp"
#include "core/log_tail.hpp"
#include "platform/child_command.hpp"
#include "platform/child_process.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vorlane::platform {

class ProcessJob;

// How a supervised child ended, recorded once.
struct ExitRecord {
    std::optional<int> exit_code;  // absent when it ended by a signal or after a kill request
    bool killed = false;           // the end followed a kill request
    friend bool operator==(const ExitRecord&, const ExitRecord&) = default;
};

// How long the end's record waits, after the child ended, for the reader to reach the end of its
// standard error. Only a process that left the child's group and kept the pipe open makes it wait
// that long.
inline constexpr std::chrono::milliseconds kOutputDrainLimit{1000};

// Reads empty while the child runs; closed once the exit waiter is gone. Once it reads ended, the
// tail holds everything the child wrote to standard error.
using ExitWatch = async::WatchReceiver<std::optional<ExitRecord>>;

// Why a supervised child could not be had, and our sentence for it (its caller turns it into the
// error of its own kind).
struct SupervisorError {
    enum class Kind { SetUp, Start, Untied, NoPipes };
    Kind kind = Kind::Start;
    std::string text;
};

// A started child. Releasing it asks for its end (the exit waiter then kills its group).
class SupervisedChild {
  public:
    SupervisedChild(async::OneshotSender<bool> kill, ExitWatch exit,
                    std::shared_ptr<core::LogTail> log, base::UniqueFd input,
                    base::UniqueFd output);
    SupervisedChild(const SupervisedChild&) = delete;
    SupervisedChild& operator=(const SupervisedChild&) = delete;
    ~SupervisedChild();

    // Asks for the end at most once; later calls send nothing.
    void request_kill();

    const std::shared_ptr<core::LogTail>& log() const { return log_; }
    // A receiver of the exit record, for one waiter.
    ExitWatch exit() const { return exit_; }
    // The end, once recorded.
    std::optional<ExitRecord> end() const { return exit_.current().value; }
    base::UniqueFd take_input() { return std::move(input_); }
    base::UniqueFd take_output() { return std::move(output_); }
    bool has_input() const { return input_.valid(); }
    bool has_output() const { return output_.valid(); }

  private:
    std::optional<async::OneshotSender<bool>> kill_;  // the kill request; empty once sent
    ExitWatch exit_;
    std::shared_ptr<core::LogTail> log_;
    base::UniqueFd input_, output_;
};

// Starts the child in the job, with its standard-error reader and exit waiter running on
// `executor`; its standard input and output are the null device or, with Stdio::Pipe, pipes to
// us. Fails with Start (could not be started) or Untied (started but not tied to the job; it was
// killed).
Result<std::unique_ptr<SupervisedChild>, SupervisorError> spawn_supervised(
    ProcessJob& job, const boost::asio::any_io_executor& executor, const ChildCommand& command,
    Stdio standard_io = Stdio::Null);

// Waits until the child's end is recorded, the waiter is gone, or `limit` passed, without asking
// for the end. Never fails.
boost::asio::awaitable<void> wait_for_end(SupervisedChild& child, std::chrono::milliseconds limit);

// Asks for the child's end and waits until it is recorded, the waiter is gone, or `limit` passed.
// Never fails.
boost::asio::awaitable<void> stop_child(SupervisedChild& child,
                                        std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace vorlane::platform
