#include "ipc/dispatcher.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace vorlane::ipc {
namespace {

constexpr std::array kCommands{
    CommandEntry{"engine_status", false, true, engine_status},
    CommandEntry{"engine_restart", false, true, engine_restart},
    CommandEntry{"settings_get", false, true, settings_get},
    CommandEntry{"settings_save", false, true, settings_save},
    CommandEntry{"query_run", false, true, query_run},
    CommandEntry{"query_abandon", false, true, query_abandon},
    CommandEntry{"provider_icons", false, true, provider_icons},
    CommandEntry{"explorer_providers", false, true, explorer_providers},
    CommandEntry{"explorer_registry", false, true, explorer_registry},
    CommandEntry{"explorer_services", false, true, explorer_services},
    CommandEntry{"explorer_resources", false, true, explorer_resources},
    CommandEntry{"explorer_methods", false, true, explorer_methods},
    CommandEntry{"explorer_fields", false, true, explorer_fields},
    CommandEntry{"explorer_method_fields", false, true, explorer_method_fields},
    CommandEntry{"agent_send", false, true, agent_send},
    CommandEntry{"agent_stop", false, true, agent_stop},
    CommandEntry{"agent_reset", false, true, agent_reset},
    CommandEntry{"agent_approve", false, true, agent_approve},
    CommandEntry{"agent_config_get", false, true, agent_config_get},
    CommandEntry{"agent_config_save", false, true, agent_config_save},
    CommandEntry{"agent_config_clear", false, true, agent_config_clear},
    CommandEntry{"agent_set_safety_mode", false, true, agent_set_safety_mode},
    CommandEntry{"agent_delegate_info", false, true, agent_delegate_info},
    CommandEntry{"activity_list", false, true, activity_list},
    CommandEntry{"library_index", false, true, library_index},
    CommandEntry{"library_document", false, true, library_document},
    CommandEntry{"save_text_file", false, false, save_text_file},
    CommandEntry{"open_link", true, false, open_link},
    CommandEntry{"reveal_log", true, true, reveal_log},
    CommandEntry{"clipboard_write_text", true, false, clipboard_write_text},
};

}  // namespace

std::span<const CommandEntry> command_table() {
    return kCommands;
}

void run_command(const CommandEntry& entry, const CommandHost& host, Invocation invocation) {
    const std::string name(entry.name);
    std::shared_ptr<AppServices> state;
    if (entry.takes_state) {
        state = host.state ? host.state() : nullptr;
        if (!state) {
            invocation.reply->reject(
                shell_rejection(
                    fmt::format("state not managed for field `state` on command `{}`", name))
                    .json_text);
            return;
        }
    }
    CommandOutcome outcome = fail(Rejection{});
    try {
        CommandCall call{name, ArgumentReader(name, invocation.payload), std::move(state), host,
                         invocation.channels};
        outcome = entry.body(call);
    } catch (const std::exception& error) {
        outcome = command_failure(IpcError::internal(error.what()));
    }
    if (outcome)
        invocation.reply->resolve(std::move(outcome.value()));
    else
        invocation.reply->reject(std::move(outcome.error().json_text));
}

Dispatcher::Dispatcher(CommandHost host)
    : host_(std::make_shared<const CommandHost>(std::move(host))) {}

bool Dispatcher::invoke(Invocation invocation) {
    auto it = std::find_if(kCommands.begin(), kCommands.end(),
                           [&](const CommandEntry& e) { return e.name == invocation.command; });
    if (it == kCommands.end())
        return false;
    const CommandEntry& entry = *it;
    if (entry.runs_inline) {
        run_command(entry, *host_, std::move(invocation));
        return true;
    }
    host_->spawn([&entry, host = host_, invocation = std::move(invocation)]() mutable {
        run_command(entry, *host, std::move(invocation));
    });
    return true;
}

}  // namespace vorlane::ipc
