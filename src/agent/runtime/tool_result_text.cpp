/*
 * Turns a tool result into the texts shown to the operator and the model, and picks the notes out
 * of error output. The functions keep no state; content_text supplies the text that display_text
 * and model_content then shorten, each to its own limit.
 */
#include "agent/runtime/tool_result_text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "agent/agent_texts.hpp"
#include "core/json_lookup.hpp"
#include "core/json_write.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"

namespace vorlane::agent::runtime {

namespace {

constexpr std::size_t kNoteMaxChars = 400;

}  // namespace

// Blocks of another type, or without a string text, are skipped, so "a", an image and "b" give
// "a\nb". Content that is missing or not an array gives an empty string.
std::string content_text(const nlohmann::json& result) {
    std::vector<std::string> texts;
    const auto* content = core::find_member(result, "content");
    if (content != nullptr && content->is_array())
        for (const auto& block : *content)
            if (core::is_string_member(block, "type", "text"))
                if (const auto* text = core::string_member(block, "text"))
                    texts.push_back(*text);
    return fmt::format("{}", fmt::join(texts, "\n"));
}

std::string model_content(const std::string& text,
                          const std::optional<nlohmann::json>& structured) {
    std::string content;
    if (!core::is_blank(text))
        content = text;
    else if (!structured)
        content = texts::kNoOutput;
    else
        content = core::to_compact_json(*structured);
    const auto length = core::count_chars(content);
    if (length > kModelTextLimit) {
        // The limit counts characters but resize counts bytes, so the byte size of the kept prefix
        // is used and no character is split. A content of 60250 characters keeps 60000, and the
        // notice is given 250; it comes on top of the limit.
        content.resize(core::take_chars(content, kModelTextLimit).size());
        content += fmt::format(texts::kOutputCut, length - kModelTextLimit);
    }
    return content;
}

std::string display_text(std::string_view text) {
    return core::truncate_chars(text, kDisplayTextLimit);
}

std::vector<std::string> engine_notes(const std::vector<std::string>& lines) {
    std::vector<std::string> notes;
    for (const auto& line : lines)
        if (line.find(texts::kNoteMarker) != std::string::npos)
            notes.push_back(core::truncate_chars(core::trim_white_space(line), kNoteMaxChars));
    return notes;
}

}  // namespace vorlane::agent::runtime
