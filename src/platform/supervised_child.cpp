#include "platform/supervised_child.hpp"

#include "async/race.hpp"
#include "async/runtime.hpp"
#include "base/errno_text.hpp"
#include "core/text.hpp"
#include "platform/child_wait.hpp"
#include "platform/line_splitter.hpp"
#include "platform/platform_texts.hpp"
#include "platform/process_job.hpp"

#include <fmt/format.h>

namespace vorlane::platform {

namespace asio = boost::asio;

namespace {

// Reads the child's standard error to its end into the tail, then releases `done`. Undecodable
// lines get replacement characters and reading goes on: closing the pipe early would end the child
// with SIGPIPE.
asio::awaitable<void> read_output_lines(base::UniqueFd error_fd,
                                        std::shared_ptr<core::LogTail> tail,
                                        async::OneshotSender<bool> done) {
    LineSplitter splitter([&](std::string line) { tail->push_line(line); });
    // Named, not a temporary inside the co_await: g++ 12 may destroy such a temporary twice.
    std::function<void(std::string_view)> feed = [&](std::string_view bytes) {
        splitter.feed(bytes);
    };
    co_await read_to_end(std::move(error_fd), std::move(feed));
    splitter.finish();
    done.send(true);
}

// Waits for the child's end or the kill request, whichever comes first (a released sender counts
// as a request), and records the end once, after the output reader has taken in the last lines
// (or kOutputDrainLimit has passed): whoever reads the end reads the tail next.
asio::awaitable<void> wait_for_exit(ChildProcess child, async::OneshotReceiver<bool> kill,
                                    async::OneshotReceiver<bool> output_read,
                                    async::WatchSender<std::optional<ExitRecord>> exit) {
    auto outcome = co_await async::first_of(reap_when_ended(child), kill.receive());
    ExitRecord record;
    if (outcome.index() == 0) {
        record.exit_code = std::get<0>(outcome).code;
    } else {
        child.kill_group();
        co_await reap_when_ended(child);
        record.killed = true;
    }
    // Named first: g++ 12 may destroy a temporary inside a co_await twice.
    auto reader_done = output_read.receive();
    co_await async::with_timeout(std::move(reader_done), kOutputDrainLimit);
    exit.send(record);
}

SupervisorError spawn_error_to_supervisor(const SpawnError& error, const std::string& program) {
    if (error.stage == SpawnError::Stage::Tie) {
        return {SupervisorError::Kind::Untied,
                fmt::format(texts::kUntied, program, base::errno_text(error.error))};
    }
    return {SupervisorError::Kind::Start,
            fmt::format(texts::kCouldNotStart, program, base::errno_text(error.error))};
}

}  // namespace

SupervisedChild::SupervisedChild(async::OneshotSender<bool> kill, ExitWatch exit,
                                 std::shared_ptr<core::LogTail> log, base::UniqueFd input,
                                 base::UniqueFd output)
    : kill_(std::move(kill)),
      exit_(std::move(exit)),
      log_(std::move(log)),
      input_(std::move(input)),
      output_(std::move(output)) {}

SupervisedChild::~SupervisedChild() {
    request_kill();
}

void SupervisedChild::request_kill() {
    if (kill_) {
        kill_->send(true);
        kill_.reset();
    }
}

Result<std::unique_ptr<SupervisedChild>, SupervisorError> spawn_supervised(
    ProcessJob& job, const asio::any_io_executor& executor, const ChildCommand& command,
    Stdio standard_io) {
    const auto program = core::to_valid_utf8(command.program.native());
    ChildSpec spec;
    spec.command = command;
    spec.input = standard_io;
    spec.output = standard_io;
    spec.error = Stdio::Pipe;
    auto started = job.spawn(spec);
    if (!started)
        return fail(spawn_error_to_supervisor(started.error(), program));
    ChildProcess child = std::move(*started);

    auto tail = std::make_shared<core::LogTail>();
    auto kill = async::oneshot<bool>();
    auto output_read = async::oneshot<bool>();
    async::WatchSender<std::optional<ExitRecord>> exit(std::nullopt);
    auto exit_receiver = exit.subscribe();
    auto input = child.take_input();
    auto output = child.take_output();
    // Each on a strand of its own: the waiter races two waits, which must not run in parallel.
    async::spawn_detached(
        executor, read_output_lines(child.take_error(), tail, std::move(output_read.sender)));
    async::spawn_detached(executor,
                          wait_for_exit(std::move(child), std::move(kill.receiver),
                                        std::move(output_read.receiver), std::move(exit)));
    return std::make_unique<SupervisedChild>(std::move(kill.sender), std::move(exit_receiver),
                                             std::move(tail), std::move(input), std::move(output));
}

asio::awaitable<void> stop_child(SupervisedChild& child, std::chrono::milliseconds limit) {
    child.request_kill();
    co_await wait_for_end(child, limit);
}

asio::awaitable<void> wait_for_end(SupervisedChild& child, std::chrono::milliseconds limit) {
    auto exit = child.exit();
    auto ended = [](const std::optional<ExitRecord>& record) { return record.has_value(); };
    // Ends at the record, at a closed watch (the waiter is gone), or at the limit.
    co_await async::with_timeout(exit.wait_until(ended), limit);
}

}  // namespace vorlane::platform
