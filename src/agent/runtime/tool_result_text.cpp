#include "agent/runtime/tool_result_text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "agent/agent_texts.hpp"
#include "core/json_write.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"

namespace vorlane::agent::runtime {

namespace {

constexpr std::size_t kNoteMaxChars = 400;

// Characters (Unicode scalar values) in a UTF-8 text; stray bytes count one each.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char byte : text)
        if ((byte & 0xC0) != 0x80)
            ++count;
    return count;
}

// The byte length of the first `n` characters.
std::size_t byte_length(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == n)
                return i;
            ++seen;
        }
    }
    return text.size();
}

// Whether `value` is an object whose member `key` is the string `expected`; a member of another
// type is not (the peer's JSON may hold anything there).
bool is_string_member(const nlohmann::json& value, std::string_view key,
                      std::string_view expected) {
    if (!value.is_object())
        return false;
    const auto member = value.find(key);
    return member != value.end() && member->is_string() &&
           member->get_ref<const std::string&>() == expected;
}

}  // namespace

std::string content_text(const nlohmann::json& result) {
    std::vector<std::string> texts;
    const auto content = result.find("content");
    if (content != result.end() && content->is_array())
        for (const auto& block : *content)
            if (is_string_member(block, "type", "text"))
                if (auto text = block.find("text"); text != block.end() && text->is_string())
                    texts.push_back(text->get<std::string>());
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
    const auto length = char_count(content);
    if (length > kModelTextLimit) {
        content.resize(byte_length(content, kModelTextLimit));
        content += fmt::format(fmt::runtime(texts::kOutputCut), length - kModelTextLimit);
    }
    return content;
}

std::vector<std::string> engine_notes(const std::vector<std::string>& lines) {
    std::vector<std::string> notes;
    for (const auto& line : lines)
        if (line.find(texts::kNoteMarker) != std::string::npos)
            notes.push_back(core::truncate_chars(core::trim_white_space(line), kNoteMaxChars));
    return notes;
}

}  // namespace vorlane::agent::runtime
