// Commands answered by the catalogue, library, assistant and activity services: the bodies only
// read their arguments and pass them on.
#include <nlohmann/json.hpp>

#include "core/settings.hpp"
#include "ipc/commands.hpp"

namespace vorlane::ipc {
namespace {

// Passes a success on unchanged, so the service must already have written it as JSON text; nothing
// here quotes or checks it. Taken by value so that a long document is moved, not copied.
CommandOutcome outcome_of(Result<std::string, IpcError> result) {
    if (!result)
        return command_failure(result.error());
    return std::move(result.value());
}

// The words are JSON literals, so the page receives a boolean and not a string.
std::string flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// The service's answer is returned without outcome_of: this call has no error branch once its
// argument is read.
Task<CommandOutcome> provider_icons(CommandCall& call) {
    auto providers = call.args.text_list("providers");
    if (!providers)
        co_return fail(providers.error());
    co_return call.state->neighbours->provider_icons(*providers);
}

// Two layers are unwrapped: the outer one fails when the argument cannot be read, the inner one is
// empty when it was left out, which counts as false.
Task<CommandOutcome> library_index(CommandCall& call) {
    auto refresh = call.args.optional_flag("refresh");
    if (!refresh)
        co_return fail(refresh.error());
    co_return outcome_of(co_await call.state->neighbours->library_index(refresh->value_or(false)));
}

// The id stays in this coroutine's frame until the awaited call ends, so it outlasts the service's
// use of it during the wait.
Task<CommandOutcome> library_document(CommandCall& call) {
    auto id = call.args.text("id");
    if (!id)
        co_return fail(id.error());
    co_return outcome_of(co_await call.state->neighbours->library_document(*id));
}

// Unlike `refresh` above, a limit left out gets no default here; the service receives it as
// absent.
Task<CommandOutcome> activity_list(CommandCall& call) {
    auto limit = call.args.optional_count("limit");
    if (!limit)
        co_return fail(limit.error());
    co_return outcome_of(co_await call.state->neighbours->activity_list(*limit));
}

// Answers in two ways: events go to the page's channel while the call is pending, and the summary
// becomes the reply once the service is done.
Task<CommandOutcome> agent_send(CommandCall& call) {
    auto text = call.args.text("text");
    if (!text)
        co_return fail(text.error());
    auto channel = call.args.channel("onEvent");
    if (!channel)
        co_return fail(channel.error());
    // Copied out of `call` so that the callback owns the sender and the channel number and stays
    // valid however long the service keeps it.
    auto channels = call.channels;
    const std::uint32_t id = *channel;
    // Named, not a temporary of the co_await expression: GCC 12 may destroy such temporaries twice.
    std::function<void(std::string)> send = [channels, id](std::string event_json) {
        channels->send(id, std::move(event_json));
    };
    auto summary = co_await call.state->neighbours->agent_send(*text, std::move(send));
    co_return outcome_of(std::move(summary));
}

// Not awaited: the service answers at once with a flag, which is the reply.
Task<CommandOutcome> agent_stop(CommandCall& call) {
    co_return flag(call.state->neighbours->agent_stop());
}

// Replies only after the reset has completed; the text is JSON null, as there is no result to
// report.
Task<CommandOutcome> agent_reset(CommandCall& call) {
    co_await call.state->neighbours->agent_reset();
    co_return std::string("null");
}

Task<CommandOutcome> agent_approve(CommandCall& call) {
    auto approval_id = call.args.text("approvalId");
    if (!approval_id)
        co_return fail(approval_id.error());
    auto decision = call.args.variant("decision", {"accept", "decline", "cancel"});
    if (!decision)
        co_return fail(decision.error());
    // The service takes the decision as a number: accept is 0, decline 1 and cancel 2. The last
    // branch catches everything else, so a decision added to the list above would be sent as 2
    // unless it gets its own case here.
    const std::uint8_t number = *decision == "accept" ? 0 : *decision == "decline" ? 1 : 2;
    co_return flag(call.state->neighbours->agent_approve(*approval_id, number));
}

Task<CommandOutcome> agent_config_get(CommandCall& call) {
    co_return call.state->neighbours->agent_config_get();
}

// The settings parsed below serve only as a check; the service is given the record as the page
// sent it. A key left out is passed on as absent, not as an empty text.
Task<CommandOutcome> agent_config_save(CommandCall& call) {
    auto inference = call.args.record("inference");
    if (!inference)
        co_return fail(inference.error());
    // Read by its own reader before `apiKey`: the first argument that fails is the one reported,
    // in the shell's form, and an unreadable record never reaches the assistant.
    if (auto read = core::read_inference_settings(**inference); !read)
        co_return fail(call.args.invalid("inference", read.error().message));
    auto api_key = call.args.optional_text("apiKey");
    if (!api_key)
        co_return fail(api_key.error());
    co_return outcome_of(co_await call.state->neighbours->agent_config_save(**inference, *api_key));
}

Task<CommandOutcome> agent_config_clear(CommandCall& call) {
    co_return outcome_of(co_await call.state->neighbours->agent_config_clear());
}

// The mode is passed on by its name, not as a number, so these four spellings must be ones the
// service knows.
Task<CommandOutcome> agent_set_safety_mode(CommandCall& call) {
    auto mode = call.args.variant("mode", {"read_only", "safe", "delete_safe", "full_access"});
    if (!mode)
        co_return fail(mode.error());
    co_return outcome_of(call.state->neighbours->agent_set_safety_mode(*mode));
}

// A program left out is not an error here; the service decides what its absence means.
Task<CommandOutcome> agent_delegate_info(CommandCall& call) {
    auto program = call.args.optional_text("program");
    if (!program)
        co_return fail(program.error());
    co_return outcome_of(co_await call.state->neighbours->agent_delegate_info(*program));
}

}  // namespace vorlane::ipc
