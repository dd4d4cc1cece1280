#pragma once

#include <string>
#include <string_view>

namespace vorlane::agent::runtime {

// The fixed parts of the turn loop's system prompt.
extern const std::string_view kRolePrompt;
extern const std::string_view kDisplayRules;
extern const std::string_view kGuidanceIntro;

// The system prompt of a turn: the role, the display rules, the guidance introduction and the
// engine's own instructions, joined by two line feeds.
std::string system_prompt(std::string_view instructions);

}  // namespace vorlane::agent::runtime
