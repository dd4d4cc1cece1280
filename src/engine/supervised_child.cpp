/*
 * Starts child processes in a job and supervises each with two detached coroutines: one drains
 * standard error into the log tail, the other owns the process handle and waits for the end.
 * SupervisedChild holds no process itself; it publishes a kill request on one shared watch, and
 * the exit record comes back on another. Destroying it requests the kill without waiting, while
 * stop_child also waits up to a limit. spawn_with_pipes builds on the same path for children whose
 * standard input and output the caller takes over.
 */
#include "engine/supervised_child.hpp"

#include "async/runtime.hpp"
#include "engine/child_wait.hpp"
#include "engine/display_path.hpp"
#include "engine/line_splitter.hpp"
#include "platform/errno_text.hpp"
#include "platform/process_job.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

#include <array>

namespace vorlane::engine {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace {

// Reads the child's standard error to its end into the tail. Undecodable lines get replacement
// characters and reading goes on: closing the pipe early would end the child with SIGPIPE.
asio::awaitable<void> read_output_lines(platform::UniqueFd error_fd,
                                        std::shared_ptr<core::LogTail> tail) {
    LineSplitter splitter([&](std::string line) { tail->push_line(line); });
    // The callbacks refer to the splitter and the tail, which live in this coroutine's frame and
    // so outlast the whole read.
    co_await read_to_end(std::move(error_fd),
                         [&](std::string_view bytes) { splitter.feed(bytes); });
    splitter.finish();
}

// Waits for the child's end or the kill request, whichever comes first, and records the end once.
asio::awaitable<void> wait_for_exit(platform::ChildProcess child, std::shared_ptr<Watch<bool>> kill,
                                    std::shared_ptr<ExitWatch> exit) {
    ExitRecord record;
    // Taken before the value is read, so a request published between the two lines is newer than
    // kill_seen and is not missed.
    const auto kill_seen = kill->version();
    if (!kill->value()) {
        // Both lambdas are named locals because their coroutines reach the captures through the
        // lambda object, which must live until the race below is over.
        auto ended = [&]() -> asio::awaitable<void> { co_await reap_when_ended(child); };
        auto requested = [&]() -> asio::awaitable<void> { co_await kill->changed(kill_seen); };
        co_await (ended() || requested());
    }
    // The end counts as the child's own only if it could be reaped and no kill was requested. If
    // both happened, the request wins: the record says killed and carries no exit code.
    if (auto status = child.try_reap(); status && !kill->value()) {
        record.exit_code = status->code;
    } else {
        child.kill_group();
        // Waits again after the kill, so the record is not published while the child is still
        // being ended.
        co_await reap_when_ended(child);
        record.killed = true;
    }
    // Published before the close, because stop_child returns on either and a reader woken by the
    // close should find the record.
    exit->publish(record);
    exit->close();
}

SupervisorError spawn_error_to_supervisor(const platform::SpawnError& error,
                                          const std::string& program) {
    // At this stage the program had already been started, so it gets its own kind and wording,
    // apart from a failure to start.
    if (error.stage == platform::SpawnError::Stage::Tie) {
        return {SupervisorError::Kind::Untied,
                fmt::format("Started {} but could not tie it to the app, so it was stopped: {}",
                            program, platform::errno_text(error.error))};
    }
    return {SupervisorError::Kind::Start,
            fmt::format("Could not start {}: {}", program, platform::errno_text(error.error))};
}

}  // namespace

SupervisedChild::SupervisedChild(std::shared_ptr<Watch<bool>> kill, std::shared_ptr<ExitWatch> exit,
                                 std::shared_ptr<core::LogTail> log, platform::UniqueFd input,
                                 platform::UniqueFd output)
    : kill_(std::move(kill)),
      exit_(std::move(exit)),
      log_(std::move(log)),
      input_(std::move(input)),
      output_(std::move(output)) {}

SupervisedChild::~SupervisedChild() {
    request_kill();
}

void SupervisedChild::request_kill() {
    // Moving the pointer out leaves kill_ null, so a second call does nothing, such as the
    // destructor's after stop_child.
    if (auto kill = std::move(kill_))
        kill->publish(true);
}

Result<std::unique_ptr<SupervisedChild>, SupervisorError> spawn_supervised(
    platform::ProcessJob& job, const asio::any_io_executor& executor, const ChildCommand& command) {
    const auto program = display_path(command.program);
    platform::ChildSpec spec;
    spec.program = command.program;
    spec.arguments = command.arguments;
    spec.working_folder = command.working_folder;
    // Input and output are both pipes or both null, as piped_stdio says. Standard error is a pipe
    // in either case, since the log tail is filled from it.
    spec.input = command.piped_stdio ? platform::Stdio::Pipe : platform::Stdio::Null;
    spec.output = spec.input;
    spec.error = platform::Stdio::Pipe;
    auto started = job.spawn(spec);
    if (!started)
        return fail(spawn_error_to_supervisor(started.error(), program));
    platform::ChildProcess child = std::move(*started);

    auto tail = std::make_shared<core::LogTail>();
    auto kill = std::make_shared<Watch<bool>>(false);
    auto exit = std::make_shared<ExitWatch>(std::nullopt);
    // The pipe ends must be taken before the child is moved into the waiter below; after that this
    // function no longer has the process.
    auto input = child.take_input();
    auto output = child.take_output();
    // Each on a strand of its own: the waiter races two waits, which must not run in parallel.
    async::spawn_detached(executor, read_output_lines(child.take_error(), tail));
    // The waiter gets its own references to both watches, so it can still see the kill request and
    // record the end after the SupervisedChild is gone.
    async::spawn_detached(executor, wait_for_exit(std::move(child), kill, exit));
    return std::make_unique<SupervisedChild>(std::move(kill), std::move(exit), std::move(tail),
                                             std::move(input), std::move(output));
}

Result<McpProcess, core::IpcError> spawn_with_pipes(platform::ProcessJob& job,
                                                    const asio::any_io_executor& executor,
                                                    const std::filesystem::path& program,
                                                    std::vector<std::string> arguments,
                                                    const std::filesystem::path& working_folder) {
    auto child =
        spawn_supervised(job, executor, {program, std::move(arguments), working_folder, true});
    if (!child)
        return fail(core::IpcError::agent(child.error().text));
    auto& started = *child;
    // Returning from here destroys the handle, whose destructor requests the kill, so a child
    // without its pipes is not left running.
    if (!started->has_input() || !started->has_output()) {
        return fail(core::IpcError::agent(
            fmt::format("{} started without stdio pipes.", display_path(program))));
    }
    McpProcess process;
    process.output = started->take_output();
    process.input = started->take_input();
    process.log = started->log();
    // Moved last, because started is null afterwards and the calls above need it. From here on,
    // destroying process.child requests the kill.
    process.child = std::move(started);
    return process;
}

asio::awaitable<void> stop_child(SupervisedChild& child, std::chrono::milliseconds limit) {
    child.request_kill();
    // Fixed once before the loop, so repeated wake-ups do not lengthen the wait.
    const auto deadline = Clock::now() + limit;
    auto exit = child.exit();
    for (;;) {
        // Value and version are read together, so a record published after this read counts as a
        // change and ends the wait below.
        const auto [record, version] = exit->value_and_version();
        if (record || exit->closed())
            co_return;
        // A timeout returns just like a finished stop; a caller that must know whether the child
        // ended has to look at its exit watch.
        if (!co_await exit->changed(version, deadline))
            co_return;
    }
}

}  // namespace vorlane::engine
