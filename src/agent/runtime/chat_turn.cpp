/*
 * Runs one chat message from settings to log record. agent_send takes a snapshot of the settings,
 * makes the sink that describes the turn, and picks the path by backend kind: the delegated agent
 * for GithubCopilot, otherwise a backend built for this message and handed to run_turn. Both paths
 * yield the same result type, which is logged once and then returned to the caller.
 */
#include "agent/runtime/chat_turn.hpp"

#include "agent/agent_texts.hpp"
#include "agent/records_json.hpp"
#include "agent/runtime/turn_loop.hpp"
#include "core/white_space.hpp"

namespace vorlane::agent::runtime {

namespace {

using core::IpcError;

using TurnResult = Result<TurnSummary, IpcError>;

nlohmann::json count_or_null(const std::optional<std::uint64_t>& count) {
    return count ? nlohmann::json(*count) : nlohmann::json();
}

void log_turn(const core::AppLog& log, const turnlog::TurnLog& sink, const TurnResult& result) {
    nlohmann::json fields = {{"backend", sink.backend()},
                             {"model", sink.model()},
                             {"mode", std::string(core::safety_mode_text(sink.mode()))}};
    // A failed turn has no summary, so its record carries the error's kind and text in place of
    // the counts.
    if (!result) {
        fields["kind"] = std::string(core::kind_text(result.error().kind()));
        fields["error"] = core::error_text(result.error());
        core::log_event(log, core::LogLevel::Error, "turn_failed", fields);
        return;
    }
    const auto& summary = *result;
    fields["steps"] = summary.steps;
    fields["toolCalls"] = summary.tool_calls;
    fields["stopped"] = summary.stopped;
    fields["stop"] = nlohmann::json(stop_reason_json(summary.stop));
    fields["inputTokens"] = count_or_null(summary.usage.input_tokens);
    fields["outputTokens"] = count_or_null(summary.usage.output_tokens);
    fields["cachedInputTokens"] = count_or_null(summary.usage.cached_input_tokens);
    core::log_event(log, core::LogLevel::Info, "turn_finished", fields);
}

boost::asio::awaitable<TurnResult> model_turn(const ChatServices& services,
                                              const core::Settings& settings, std::string text,
                                              std::shared_ptr<turnlog::TurnLog> sink) {
    // Dereferences the inference settings unchecked: agent_send has already returned when they are
    // absent. The backend is built anew for each message, so changed settings apply from the next
    // one.
    auto backend = services.build_backend(*settings.inference);
    if (!backend) {
        // The builder fails in two ways: an IpcError is passed on as it is, keeping its kind,
        // while an InferenceError becomes an agent error with its text.
        if (auto* store_error = std::get_if<IpcError>(&backend.error()))
            co_return fail(std::move(*store_error));
        co_return fail(IpcError::agent(
            backends::inference_error_text(std::get<backends::InferenceError>(backend.error()))));
    }
    auto result = co_await run_turn(*services.runtime, std::move(*backend), std::move(sink),
                                    settings.safety_mode, std::move(text));
    co_return result;
}

}  // namespace

// A model of "  abc " becomes "abc" and a blank one stays absent, whereas the program is copied
// untrimmed. info_only keeps its default of false, as these options are for a turn.
DelegateOptions delegate_options(const core::InferenceSettings& inference) {
    DelegateOptions options;
    auto model = core::trim_white_space(inference.model);
    if (!model.empty())
        options.model = std::string(model);
    options.program = inference.program;
    options.subagents = inference.subagents;
    return options;
}

boost::asio::awaitable<TurnResult> agent_send(const ChatServices& services, std::string text,
                                              turnlog::EventChannel channel) {
    // A snapshot, so a settings change during the turn cannot mix two configurations. `inference`
    // below refers into it, which holds because it lives in this coroutine's frame until the end.
    // `services` is a reference too, so the caller must keep it alive until the awaitable
    // completes.
    const auto settings = core::settings_snapshot(*services.settings);
    if (!settings.inference)
        co_return fail(IpcError::agent(texts::kNotConfigured));
    const auto& inference = *settings.inference;
    // Takes the model as stored, so the log shows the untrimmed setting even where the delegated
    // agent gets the trimmed one.
    auto sink = std::make_shared<turnlog::TurnLog>(
        std::string(core::backend_kind_text(inference.kind)), inference.model, settings.safety_mode,
        services.log, std::move(channel));

    std::optional<TurnResult> result;
    if (inference.kind == core::BackendKind::GithubCopilot) {
        // The sink is shared rather than moved into the turn, as log_turn still reads the backend,
        // model and mode from it afterwards.
        auto delegated =
            co_await services.delegated_turn(*services.runtime, delegate_options(inference),
                                             settings.safety_mode, std::move(text), sink);
        result.emplace(std::move(delegated));
    } else {
        auto modelled = co_await model_turn(services, settings, std::move(text), sink);
        result.emplace(std::move(modelled));
    }
    // Logged before the return, which moves the result out.
    log_turn(*services.log, *sink, *result);
    co_return std::move(*result);
}

}  // namespace vorlane::agent::runtime
