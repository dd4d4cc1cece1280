/*
 * Starts a supervised child with piped standard streams and unpacks it into a struct that holds
 * the pipe ends, the log and the child itself.
 */
#include "platform/piped_child.hpp"

#include "core/text.hpp"
#include "platform/platform_texts.hpp"

#include <fmt/format.h>

namespace vorlane::platform {

Result<PipedChild, SupervisorError> spawn_piped(ProcessJob& job,
                                                const boost::asio::any_io_executor& executor,
                                                const ChildCommand& command) {
    auto spawned = spawn_supervised(job, executor, command, Stdio::Pipe);
    if (!spawned)
        return fail(std::move(spawned).error());
    auto& started = *spawned;
    if (!started->has_input() || !started->has_output())
        return fail(SupervisorError{
            SupervisorError::Kind::NoPipes,
            fmt::format(texts::kNoStdioPipes, core::to_valid_utf8(command.program.native()))});
    PipedChild child;
    child.output = started->take_output();
    child.input = started->take_input();
    child.log = started->log();
    // This move comes last because it leaves started null, and the calls above need it.
    child.child = std::move(started);
    return child;
}

}  // namespace vorlane::platform
