#pragma once

#include <span>
#include <string_view>

#include "ipc/command_host.hpp"
#include "ipc/commands.hpp"
#include "ipc/invocation.hpp"

namespace vorlane::ipc {

// One row of the command table.
struct CommandEntry {
    std::string_view name;
    bool takes_state;        // reads the application state before its arguments
    InlineBody inline_body;  // set for the three commands that run on the calling thread
    TaskBody task_body;      // set for every other command
    bool runs_inline() const { return inline_body != nullptr; }
};

// The 30 commands the page may call, in table order.
std::span<const CommandEntry> command_table();

// Hands each call of the page to its command: three inline, the rest as detached tasks through
// the host. Keeps no state of its own.
class Dispatcher final : public InvokeHandler {
  public:
    explicit Dispatcher(CommandHost host);

    // False only for a name outside the table (matched byte for byte); the call is then untouched.
    bool invoke(Invocation invocation) override;

  private:
    std::shared_ptr<const CommandHost> host_;  // shared with tasks still running at exit
};

// Runs one command and replies exactly once. A body that throws is answered with an Internal
// error carrying the exception's text.
void run_inline_command(const CommandEntry& entry, const CommandHost& host, Invocation invocation);
Task<void> run_task_command(const CommandEntry& entry, std::shared_ptr<const CommandHost> host,
                            Invocation invocation);

}  // namespace vorlane::ipc
