/*
 * Builds the content blocks sent with a prompt and interprets the result that answers it. The
 * blocks depend on whether the session was prompted before, which is only read here, so the caller
 * must set that flag after building them. Reading the result fills in token usage and maps the
 * stop reason to an outcome.
 */
#include "agent/acp/delegate_texts.hpp"
#include "agent/delegate/delegated_turn.hpp"
#include "agent/delegate/prompt_texts.hpp"
#include "agent/runtime/system_prompt.hpp"
#include "core/json_lookup.hpp"

namespace vorlane::agent::delegate {

namespace {

using nlohmann::json;

json text_block(std::string text) {
    return {{"text", std::move(text)}, {"type", "text"}};
}

}  // namespace

json prompt_blocks(const DelegateSession& session, const std::string& text) {
    json blocks = json::array();
    // A first prompt with subagents on has three blocks: context, subagent paragraph, operator
    // text. Later prompts carry the operator text alone.
    if (!session.prompted) {
        std::string context(kDelegateContextText);
        context += "\n\n";
        context += runtime::kDisplayRules;
        blocks.push_back(text_block(std::move(context)));
        if (session.subagents) {
            std::string paragraph(kSubagentsParagraph);
            if (!session.agent.subagent_guidance.empty())
                paragraph += "\n" + session.agent.subagent_guidance;
            blocks.push_back(text_block(std::move(paragraph)));
        }
    }
    blocks.push_back(text_block(text));
    return blocks;
}

PromptOutcome read_prompt_result(const json& result) {
    PromptOutcome outcome;
    outcome.usage.input_tokens = core::count_at(result, "/usage/inputTokens");
    outcome.usage.output_tokens = core::count_at(result, "/usage/outputTokens");
    outcome.usage.cached_input_tokens = core::count_at(result, "/usage/cachedReadTokens");
    using Kind = StopReason::Kind;
    // A missing reason equals none of the strings below, so like an unknown one it leaves the
    // default stop and both flags false.
    const auto reason = core::copy_of(core::string_member(result, "stopReason"));
    if (reason == "refusal") {
        outcome.stop = {Kind::Refused, std::string(texts::kRefusalDetail)};
    } else if (reason == "max_tokens") {
        outcome.stop = {Kind::MaxTokens, std::nullopt};
    } else if (reason == "cancelled") {
        // Only the flag is set; the turn combines it with its own stop state to report the turn as
        // stopped.
        outcome.cancelled = true;
    } else if (reason == "max_turn_requests") {
        outcome.stop = {Kind::Other, std::string(texts::kRequestLimitDetail)};
        outcome.request_limit = true;
    }
    return outcome;
}

}  // namespace vorlane::agent::delegate
