#pragma once

#include <memory>
#include <string>

#include "ipc/app_services.hpp"
#include "ipc/arguments.hpp"
#include "ipc/command_host.hpp"
#include "ipc/invocation.hpp"

namespace vorlane::ipc {

// Everything one command body works with.
struct CommandCall {
    std::string command;
    ArgumentReader args;
    std::shared_ptr<AppServices> state;  // null for the commands that take no state
    const CommandHost& host;
    std::shared_ptr<ChannelSender> channels;
};

// A body's answer: the result's compact JSON text, or the rejection to send instead.
using CommandOutcome = Result<std::string, Rejection>;

// Reads the arguments, does the work and answers. Never throws on expected failures. Inline
// bodies run to completion on the caller's thread; task bodies run as coroutines on the runtime.
using InlineBody = CommandOutcome (*)(CommandCall& call);
using TaskBody = Task<CommandOutcome> (*)(CommandCall& call);

// Engine and settings.
Task<CommandOutcome> engine_status(CommandCall& call);
Task<CommandOutcome> engine_restart(CommandCall& call);
Task<CommandOutcome> settings_get(CommandCall& call);
Task<CommandOutcome> settings_save(CommandCall& call);
// Statement runs.
Task<CommandOutcome> query_run(CommandCall& call);
Task<CommandOutcome> query_abandon(CommandCall& call);
// Registry browsing.
Task<CommandOutcome> explorer_providers(CommandCall& call);
Task<CommandOutcome> explorer_registry(CommandCall& call);
Task<CommandOutcome> explorer_services(CommandCall& call);
Task<CommandOutcome> explorer_resources(CommandCall& call);
Task<CommandOutcome> explorer_methods(CommandCall& call);
Task<CommandOutcome> explorer_fields(CommandCall& call);
Task<CommandOutcome> explorer_method_fields(CommandCall& call);
// Files, links, log and clipboard.
Task<CommandOutcome> save_text_file(CommandCall& call);
CommandOutcome open_link(CommandCall& call);
CommandOutcome reveal_log(CommandCall& call);
CommandOutcome clipboard_write_text(CommandCall& call);
// Commands answered by the catalogue, library, assistant and activity services.
Task<CommandOutcome> provider_icons(CommandCall& call);
Task<CommandOutcome> library_index(CommandCall& call);
Task<CommandOutcome> library_document(CommandCall& call);
Task<CommandOutcome> activity_list(CommandCall& call);
Task<CommandOutcome> agent_send(CommandCall& call);
Task<CommandOutcome> agent_stop(CommandCall& call);
Task<CommandOutcome> agent_reset(CommandCall& call);
Task<CommandOutcome> agent_approve(CommandCall& call);
Task<CommandOutcome> agent_config_get(CommandCall& call);
Task<CommandOutcome> agent_config_save(CommandCall& call);
Task<CommandOutcome> agent_config_clear(CommandCall& call);
Task<CommandOutcome> agent_set_safety_mode(CommandCall& call);
Task<CommandOutcome> agent_delegate_info(CommandCall& call);

// The failure outcome of an IpcError.
inline CommandOutcome command_failure(const IpcError& error) {
    return fail(rejection_from(error));
}

}  // namespace vorlane::ipc
