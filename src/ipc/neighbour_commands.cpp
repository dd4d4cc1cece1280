// Commands answered by the catalogue, library, assistant and activity services: the bodies only
// read their arguments and pass them on.
#include <nlohmann/json.hpp>

#include "ipc/commands.hpp"

namespace vorlane::ipc {
namespace {

CommandOutcome from(Result<std::string, IpcError> result) {
    if (!result)
        return command_failure(result.error());
    return std::move(result.value());
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

CommandOutcome provider_icons(CommandCall& call) {
    auto providers = call.args.text_list("providers");
    if (!providers)
        return fail(providers.error());
    return call.state->neighbours->provider_icons(*providers);
}

CommandOutcome library_index(CommandCall& call) {
    auto refresh = call.args.optional_flag("refresh");
    if (!refresh)
        return fail(refresh.error());
    return from(call.state->neighbours->library_index(refresh->value_or(false)));
}

CommandOutcome library_document(CommandCall& call) {
    auto id = call.args.text("id");
    if (!id)
        return fail(id.error());
    return from(call.state->neighbours->library_document(*id));
}

CommandOutcome activity_list(CommandCall& call) {
    auto limit = call.args.optional_count("limit");
    if (!limit)
        return fail(limit.error());
    return from(call.state->neighbours->activity_list(*limit));
}

CommandOutcome agent_send(CommandCall& call) {
    auto text = call.args.text("text");
    if (!text)
        return fail(text.error());
    auto channel = call.args.channel("onEvent");
    if (!channel)
        return fail(channel.error());
    auto channels = call.channels;
    const std::uint32_t id = *channel;
    return from(call.state->neighbours->agent_send(*text, [channels, id](std::string event_json) {
        channels->send(id, std::move(event_json));
    }));
}

CommandOutcome agent_stop(CommandCall& call) {
    return flag(call.state->neighbours->agent_stop());
}

CommandOutcome agent_reset(CommandCall& call) {
    call.state->neighbours->agent_reset();
    return std::string("null");
}

CommandOutcome agent_approve(CommandCall& call) {
    auto approval_id = call.args.text("approvalId");
    if (!approval_id)
        return fail(approval_id.error());
    auto decision = call.args.variant("decision", {"accept", "decline", "cancel"});
    if (!decision)
        return fail(decision.error());
    const std::uint8_t number = *decision == "accept" ? 0 : *decision == "decline" ? 1 : 2;
    return flag(call.state->neighbours->agent_approve(*approval_id, number));
}

CommandOutcome agent_config_get(CommandCall& call) {
    return call.state->neighbours->agent_config_get();
}

CommandOutcome agent_config_save(CommandCall& call) {
    auto inference = call.args.record("inference");
    if (!inference)
        return fail(inference.error());
    auto api_key = call.args.optional_text("apiKey");
    if (!api_key)
        return fail(api_key.error());
    if (!(*inference)->is_object())
        return fail(
            call.args.invalid("inference", "invalid type: " + describe_json_value(**inference) +
                                               ", expected struct InferenceSettings"));
    return from(call.state->neighbours->agent_config_save(**inference, *api_key));
}

CommandOutcome agent_config_clear(CommandCall& call) {
    return from(call.state->neighbours->agent_config_clear());
}

CommandOutcome agent_set_safety_mode(CommandCall& call) {
    auto mode = call.args.variant("mode", {"read_only", "safe", "delete_safe", "full_access"});
    if (!mode)
        return fail(mode.error());
    return from(call.state->neighbours->agent_set_safety_mode(*mode));
}

CommandOutcome agent_delegate_info(CommandCall& call) {
    auto program = call.args.optional_text("program");
    if (!program)
        return fail(program.error());
    return from(call.state->neighbours->agent_delegate_info(*program));
}

}  // namespace vorlane::ipc
