// Commands answered by the icons, library, assistant and activity services: the bodies read their
// arguments, pass them on, and write the answers in the page's form.
#include <nlohmann/json.hpp>

#include "core/json_write.hpp"
#include "core/settings.hpp"
#include "ipc/commands.hpp"
#include "ipc/wire/activity_json.hpp"
#include "ipc/wire/agent_json.hpp"
#include "ipc/wire/catalogue_json.hpp"
#include "ipc/wire/plain_json.hpp"

namespace vorlane::ipc {
namespace {

// Turns a service's Result into the command's outcome: an error becomes a command failure, a value
// passes through `encode` and is written as compact text. `encode` runs only on success.
template <typename T, typename Encode>
CommandOutcome outcome_of(Result<T, IpcError> result, Encode encode) {
    if (!result)
        return command_failure(result.error());
    return core::to_compact_json(encode(*result));
}

// Any text other than "accept" and "decline" ends as Cancel. agent_approve reads the text through
// a variant with exactly three names, which leaves "cancel" for the last branch.
agent::ApprovalDecision decision_of(const std::string& text) {
    if (text == "accept")
        return agent::ApprovalDecision::Accept;
    return text == "decline" ? agent::ApprovalDecision::Decline : agent::ApprovalDecision::Cancel;
}

}  // namespace

Task<CommandOutcome> provider_icons(CommandCall& call) {
    auto providers = call.args.text_list("providers");
    if (!providers)
        co_return fail(providers.error());
    // The icon answer is not a Result, so it is encoded directly; the only error returned here
    // comes from reading the argument. The list is moved because nothing below uses it.
    auto icons = co_await call.state->icons->provider_icons(std::move(*providers));
    co_return core::to_compact_json(wire::provider_icons_json(icons));
}

Task<CommandOutcome> library_index(CommandCall& call) {
    auto refresh = call.args.optional_flag("refresh");
    if (!refresh)
        co_return fail(refresh.error());
    // Two layers are opened here: the outer result said whether the argument could be read, the
    // inner optional whether it was given. An absent flag counts as false.
    auto index = co_await call.state->library->index(refresh->value_or(false));
    co_return outcome_of(std::move(index), wire::library_index_json);
}

Task<CommandOutcome> library_document(CommandCall& call) {
    auto id = call.args.text("id");
    if (!id)
        co_return fail(id.error());
    // The id is a local of the coroutine, so it lives in the frame and stays valid while the call
    // is suspended.
    auto document = co_await call.state->library->document(*id);
    co_return outcome_of(std::move(document), wire::library_document_json);
}

Task<CommandOutcome> activity_list(CommandCall& call) {
    auto limit = call.args.optional_count("limit");
    if (!limit)
        co_return fail(limit.error());
    // Nothing is awaited: the list is fetched and encoded in one step. The limit is handed on as
    // read, with no default filled in here.
    co_return core::to_compact_json(wire::activity_list_json(call.state->activity->list(*limit)));
}

Task<CommandOutcome> agent_send(CommandCall& call) {
    auto text = call.args.text("text");
    if (!text)
        co_return fail(text.error());
    auto channel = call.args.channel("onEvent");
    if (!channel)
        co_return fail(channel.error());
    // The callback captures its own copies of the sender and the channel number, so it refers
    // neither to `call` nor to this coroutine's frame.
    auto channels = call.channels;
    const std::uint32_t id = *channel;
    // Named, not a temporary of the co_await expression: GCC 12 may destroy such temporaries twice.
    std::function<void(const agent::AgentEvent&)> send = [channels,
                                                          id](const agent::AgentEvent& event) {
        channels->send(id, wire::agent_event_text(event));
    };
    // The events travel on the channel through `send`; the command's own answer is just the turn's
    // summary or its failure.
    auto summary = co_await call.state->agent->send(*text, std::move(send));
    co_return outcome_of(std::move(summary), wire::turn_summary_json);
}

Task<CommandOutcome> agent_stop(CommandCall& call) {
    // The flag returned by stop is the whole answer; the command does not wait for a running turn
    // to end.
    co_return core::to_compact_json(wire::flag_json(call.state->agent->stop()));
}

Task<CommandOutcome> agent_reset(CommandCall& call) {
    // The answer is written after the awaited reset has completed, so the page learns of it no
    // earlier than that.
    co_await call.state->agent->reset();
    co_return core::to_compact_json(wire::done_json());
}

Task<CommandOutcome> agent_approve(CommandCall& call) {
    auto approval_id = call.args.text("approvalId");
    if (!approval_id)
        co_return fail(approval_id.error());
    // Both arguments are read before approve is called, so an unreadable decision leaves the
    // pending request as it was.
    auto decision = call.args.variant("decision", {"accept", "decline", "cancel"});
    if (!decision)
        co_return fail(decision.error());
    co_return core::to_compact_json(
        wire::flag_json(call.state->agent->approve(*approval_id, decision_of(*decision))));
}

Task<CommandOutcome> agent_config_get(CommandCall& call) {
    co_return core::to_compact_json(wire::agent_config_json(call.state->agent->config()));
}

Task<CommandOutcome> agent_config_save(CommandCall& call) {
    auto inference = call.args.record("inference");
    if (!inference)
        co_return fail(inference.error());
    // Read by its own reader before `apiKey`: the first argument that fails is the one reported,
    // in the shell's form, and an unreadable record never reaches the assistant.
    auto read = core::read_inference_settings(**inference);
    if (!read)
        co_return fail(call.args.invalid("inference", read.error().message));
    // A missing key is no error at this point; the optional is passed on as it is, and what
    // absence means is left to save_config.
    auto api_key = call.args.optional_text("apiKey");
    if (!api_key)
        co_return fail(api_key.error());
    auto saved = co_await call.state->agent->save_config(*read, *api_key);
    co_return outcome_of(std::move(saved), wire::agent_config_json);
}

Task<CommandOutcome> agent_config_clear(CommandCall& call) {
    // Takes no arguments, and answers with the configuration in the same form as agent_config_get
    // and agent_config_save.
    auto cleared = co_await call.state->agent->clear_config();
    co_return outcome_of(std::move(cleared), wire::agent_config_json);
}

Task<CommandOutcome> agent_set_safety_mode(CommandCall& call) {
    auto mode = call.args.variant("mode", {"read_only", "safe", "delete_safe", "full_access"});
    if (!mode)
        co_return fail(mode.error());
    // The settings reader takes a JSON value, so the mode text is wrapped in one. A refusal by
    // this reader is reported as a settings error, while a refusal by the variant above is an
    // argument error.
    auto read = core::read_safety_mode(nlohmann::json(*mode));
    if (!read)
        co_return command_failure(IpcError::settings(read.error().message));
    // set_safety_mode returns its Result without being awaited, so it can go straight into
    // outcome_of.
    co_return outcome_of(call.state->agent->set_safety_mode(*read), wire::safety_mode_json);
}

Task<CommandOutcome> agent_delegate_info(CommandCall& call) {
    auto program = call.args.optional_text("program");
    if (!program)
        co_return fail(program.error());
    // The program may be absent; the optional reaches delegate_info unchanged.
    auto info = co_await call.state->agent->delegate_info(*program);
    co_return outcome_of(std::move(info), wire::delegate_info_json);
}

}  // namespace vorlane::ipc
