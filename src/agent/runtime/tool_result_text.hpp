#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// The text steps of an engine tool result, apart from the calls that bring it: what the operator
// and the model are shown, and the engine's notes.
namespace vorlane::agent::runtime {

// The operator sees at most this many characters of a result; the model at most kModelTextLimit.
inline constexpr std::size_t kDisplayTextLimit = 6000;
inline constexpr std::size_t kModelTextLimit = 60000;

// What the operator is shown of a tool's text, on either path: its first kDisplayTextLimit
// characters followed by "...", or the whole text when it is no longer.
std::string display_text(std::string_view text);

// The text of a tool result's content: its text blocks joined by line feeds.
std::string content_text(const nlohmann::json& result);

// The model's content of a finished call: the text when it is not blank, else the structured
// content as compact JSON, else "(no output)"; cut to kModelTextLimit with a notice.
std::string model_content(const std::string& text, const std::optional<nlohmann::json>& structured);

// The engine notes among `lines`: those holding the marker, trimmed and cut to 400 characters.
std::vector<std::string> engine_notes(const std::vector<std::string>& lines);

}  // namespace vorlane::agent::runtime
