#pragma once

#include "base/result.hpp"
#include "base/unique_fd.hpp"
#include "core/log_tail.hpp"
#include "platform/child_command.hpp"
#include "platform/supervised_child.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <memory>

namespace vorlane::platform {

class ProcessJob;

// A started child whose standard input and output are pipes of ours, as a JSON-RPC peer runs: the
// engine's MCP server and the delegated agent alike. Releasing it ends the child.
struct PipedChild {
    base::UniqueFd output;               // the child's standard output, to read
    base::UniqueFd input;                // the child's standard input, to write
    std::shared_ptr<core::LogTail> log;  // its standard error, shared with the supervisor's reader
    std::unique_ptr<SupervisedChild> child;
};

// Starts `command` under supervision (spawn_supervised) with its standard input and output piped.
// Fails as spawn_supervised does, or with NoPipes ("{} started without stdio pipes."), the child
// then being ended.
Result<PipedChild, SupervisorError> spawn_piped(ProcessJob& job,
                                                const boost::asio::any_io_executor& executor,
                                                const ChildCommand& command);

}  // namespace vorlane::platform
