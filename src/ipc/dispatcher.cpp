/*
 * Finds the row for a call's command name in a fixed table and runs its body, either at once on
 * the calling thread or as a coroutine handed to the host's spawn function. Both routes follow the
 * same steps: fetch the application state if the row asks for it, build a CommandCall, run the
 * body, and turn its outcome or exception into one reply. The state is fetched before any argument
 * is read, so a call made too early is rejected for that even when its arguments are wrong too.
 */
#include "ipc/dispatcher.hpp"

#include <fmt/format.h>

#include "ipc/ipc_texts.hpp"

#include <algorithm>
#include <array>

namespace vorlane::ipc {
namespace {

// Each row sets exactly one of the two bodies: inline first, task second. A new row must keep
// this, since a null inline body sends the call to the task body without a further check.
constexpr std::array kCommands{
    CommandEntry{"engine_status", true, nullptr, engine_status},
    CommandEntry{"engine_restart", true, nullptr, engine_restart},
    CommandEntry{"settings_get", true, nullptr, settings_get},
    CommandEntry{"settings_save", true, nullptr, settings_save},
    CommandEntry{"query_run", true, nullptr, query_run},
    CommandEntry{"query_abandon", true, nullptr, query_abandon},
    CommandEntry{"provider_icons", true, nullptr, provider_icons},
    CommandEntry{"explorer_providers", true, nullptr, explorer_providers},
    CommandEntry{"explorer_registry", true, nullptr, explorer_registry},
    CommandEntry{"explorer_services", true, nullptr, explorer_services},
    CommandEntry{"explorer_resources", true, nullptr, explorer_resources},
    CommandEntry{"explorer_methods", true, nullptr, explorer_methods},
    CommandEntry{"explorer_fields", true, nullptr, explorer_fields},
    CommandEntry{"explorer_method_fields", true, nullptr, explorer_method_fields},
    CommandEntry{"agent_send", true, nullptr, agent_send},
    CommandEntry{"agent_stop", true, nullptr, agent_stop},
    CommandEntry{"agent_reset", true, nullptr, agent_reset},
    CommandEntry{"agent_approve", true, nullptr, agent_approve},
    CommandEntry{"agent_config_get", true, nullptr, agent_config_get},
    CommandEntry{"agent_config_save", true, nullptr, agent_config_save},
    CommandEntry{"agent_config_clear", true, nullptr, agent_config_clear},
    CommandEntry{"agent_set_safety_mode", true, nullptr, agent_set_safety_mode},
    CommandEntry{"agent_delegate_info", true, nullptr, agent_delegate_info},
    CommandEntry{"activity_list", true, nullptr, activity_list},
    CommandEntry{"library_index", true, nullptr, library_index},
    CommandEntry{"library_document", true, nullptr, library_document},
    CommandEntry{"save_text_file", false, nullptr, save_text_file},
    CommandEntry{"open_link", false, open_link, nullptr},
    CommandEntry{"reveal_log", true, reveal_log, nullptr},
    CommandEntry{"clipboard_write_text", false, clipboard_write_text, nullptr},
};

}  // namespace

// The span refers to a constant with static storage, so it and references to its rows stay valid
// for the whole run.
std::span<const CommandEntry> command_table() {
    return kCommands;
}

namespace {

// The application state for `entry`, or the shell's rejection when it is not managed yet.
Result<std::shared_ptr<AppServices>, Rejection> state_for(const CommandEntry& entry,
                                                          const CommandHost& host) {
    // The null pointer is a success here: the body of such a row must not touch call.state.
    if (!entry.takes_state)
        return std::shared_ptr<AppServices>();
    // The host's function may itself be empty, and calling it then would throw; an empty function
    // and a null state get the same rejection.
    auto state = host.state ? host.state() : nullptr;
    if (!state)
        return fail(shell_rejection(fmt::format(texts::kStateNotManaged, entry.name)));
    return state;
}

// Consumes the outcome: the text is moved into the reply, as a result on success or as the
// rejection's JSON on failure.
void reply(const Invocation& invocation, CommandOutcome outcome) {
    if (outcome)
        invocation.reply->resolve(std::move(outcome.value()));
    else
        invocation.reply->reject(std::move(outcome.error().json_text));
}

}  // namespace

void run_inline_command(const CommandEntry& entry, const CommandHost& host, Invocation invocation) {
    auto state = state_for(entry, host);
    if (!state)
        return reply(invocation, fail(state.error()));
    // A placeholder, since an outcome needs a value or an error from the start; the body's answer
    // or the catch below replaces it.
    CommandOutcome outcome = fail(Rejection{});
    try {
        // The argument reader keeps a reference to the payload, so the invocation has to stay
        // alive and unmoved until the body has finished.
        CommandCall call{std::string(entry.name),
                         ArgumentReader(std::string(entry.name), invocation.payload),
                         std::move(state.value()), host, invocation.channels};
        outcome = entry.inline_body(call);
    } catch (const std::exception& error) {
        outcome = command_failure(IpcError::internal(error.what()));
    }
    reply(invocation, std::move(outcome));
}

// The host pointer and the invocation are taken by value, so the coroutine frame owns them while
// the task is suspended, even after the dispatcher is gone. The entry can be a reference because
// the dispatcher passes rows of the static table.
Task<void> run_task_command(const CommandEntry& entry, std::shared_ptr<const CommandHost> host,
                            Invocation invocation) {
    auto state = state_for(entry, *host);
    if (!state) {
        reply(invocation, fail(state.error()));
        co_return;
    }
    CommandOutcome outcome = fail(Rejection{});
    try {
        CommandCall call{std::string(entry.name),
                         ArgumentReader(std::string(entry.name), invocation.payload),
                         std::move(state.value()), *host, invocation.channels};
        // The body receives the call by reference and may suspend; the call lives in this frame
        // until the await returns.
        outcome = co_await entry.task_body(call);
    } catch (const std::exception& error) {
        outcome = command_failure(IpcError::internal(error.what()));
    }
    // Replying outside the try block means that an exception from the reply itself cannot lead to
    // a second answer.
    reply(invocation, std::move(outcome));
}

Dispatcher::Dispatcher(CommandHost host)
    : host_(std::make_shared<const CommandHost>(std::move(host))) {}

bool Dispatcher::invoke(Invocation invocation) {
    auto it = std::find_if(kCommands.begin(), kCommands.end(),
                           [&](const CommandEntry& e) { return e.name == invocation.command; });
    if (it == kCommands.end())
        return false;
    const CommandEntry& entry = *it;
    if (entry.runs_inline())
        run_inline_command(entry, *host_, std::move(invocation));
    else
        host_->spawn(run_task_command(entry, host_, std::move(invocation)));
    return true;
}

}  // namespace vorlane::ipc
