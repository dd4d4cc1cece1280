#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "agent/backends/model_backend.hpp"
#include "agent/mcp/client.hpp"
#include "agent/mcp/tool_requests.hpp"
#include "agent/runtime/approvals.hpp"
#include "base/result.hpp"
#include "core/ipc_error.hpp"
#include "core/log_tail.hpp"
#include "platform/piped_child.hpp"

namespace vorlane::agent::runtime {

using backends::ToolSpec;

// Time limits of the engine tool session; tests shorten them.
struct SessionLimits {
    // The opening: the initialize exchange and every page of the tool listing, together.
    std::chrono::milliseconds opening = std::chrono::seconds(60);
    // How long closing waits for the answers the engine is still owed (an approval cancelled
    // just before) to be written.
    std::chrono::milliseconds owed_answers = std::chrono::seconds(2);
    // How long closing then waits for the engine to read its input to the end and exit by itself,
    // before it is ended.
    std::chrono::milliseconds exit_grace = std::chrono::seconds(2);
    mcp::InputRoundLimits input_rounds;
};

// One MCP client session with an engine process in MCP-server mode. Tool calls borrow it,
// several at a time, while the turn that holds the turn lock keeps it.
struct EngineToolSession {
    std::vector<ToolSpec> tools;  // in the server's order, pages in the order received
    std::string instructions;     // the server's guidance; empty when it gave none
    std::string protocol_version;
    std::unique_ptr<mcp::McpClient> service;
    std::shared_ptr<core::LogTail> stderr_tail;
    std::unique_ptr<platform::SupervisedChild> child_guard;  // releasing it ends the process
    mcp::InputRoundLimits input_rounds;
    std::chrono::milliseconds owed_answers{0};  // closing waits this long for owed answers
    std::chrono::milliseconds exit_grace{0};    // and then this long for the engine's exit
    std::atomic<std::uint64_t> calls_in_flight{0};
    std::atomic<bool> calls_overlapped{false};  // a call started while another one ran
};

// Turns a freshly started engine MCP process into a session: the handshake with the workbench's
// client identity, then the whole tool listing, within one time limit. Fails with Agent "Could not
// start a session with the engine's MCP server: {}\n{}" (with the engine's last 8 error-output
// lines), "Could not list the engine's tools: {}", or, when the engine sent a line past the cap,
// "The engine sent a message larger than 64 MiB; the session was closed."; the process is ended on
// every failure.
boost::asio::awaitable<Result<std::unique_ptr<EngineToolSession>, core::IpcError>>
open_engine_session(boost::asio::any_io_executor executor, platform::PipedChild process,
                    std::shared_ptr<ApprovalState> approvals, SessionLimits limits = {});

// Writes the answers the engine is still owed, cancels the session's client, waits for its
// background task to end, gives the engine a moment to read its input to the end and exit, and
// ends the process.
boost::asio::awaitable<void> close_engine_session(std::unique_ptr<EngineToolSession> session);

// A session counts as closed once its client was cancelled, its connection ended or its engine
// process ended: then it is never used again.
bool is_closed(const EngineToolSession& session);

// The initialize parameters: protocol version, client identity and the form elicitation
// capability, nothing else.
mcp::Json client_initialize_params();

}  // namespace vorlane::agent::runtime
