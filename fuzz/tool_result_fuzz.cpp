// An engine tool call's result as the assistant takes it in: the engine's error output cut into
// lines (the engine notes come from them) and the tools/call result read as JSON, then its text,
// its result table and what the operator and the model are shown. The input is the error output,
// a NUL byte, then the result's JSON text; two bytes at its end choose where the output is cut.
//
// Invariants: error-output lines are valid UTF-8 without line feeds and do not depend on how the
// output arrived; notes are trimmed and cut; a table's rows all have a cell per column and it keeps
// at most its row limit; every text shown is valid UTF-8 and no longer than its limit allows.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "agent/agent_texts.hpp"
#include "agent/runtime/tool_result_text.hpp"
#include "agent/turnlog/result_table.hpp"
#include "core/json_read.hpp"
#include "core/text.hpp"
#include "core/white_space.hpp"
#include "platform/line_splitter.hpp"
#include "support/fuzz_support.hpp"

namespace {

using namespace vorlane::agent;
using vorlane::core::count_chars;
using vorlane::core::is_valid_utf8;
using vorlane::fuzz::Cuts;
using vorlane::fuzz::require;

// Short, so that long lines are met often.
constexpr std::size_t kLineCap = 256;

std::vector<std::string> output_lines(std::string_view output, Cuts* cuts) {
    std::vector<std::string> lines;
    vorlane::platform::LineSplitter splitter(
        [&lines](std::string line) { lines.push_back(std::move(line)); }, kLineCap);
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t count = cuts != nullptr ? cuts->next() : output.size();
        splitter.feed(output.substr(at, count));
        at += std::min(count, output.size() - at);
    }
    splitter.finish();
    return lines;
}

void check_table(const ResultTable& table) {
    require(std::set<std::string>(table.columns.begin(), table.columns.end()).size() ==
                table.columns.size(),
            "a table's columns are distinct");
    for (const auto& row : table.rows)
        require(row.size() == table.columns.size(), "a table's rows have a cell per column");
    require(table.rows.size() == std::min<std::uint64_t>(table.total_rows, turnlog::kMaxTableRows),
            "a table keeps its rows up to the limit");
    require(table.truncated == (table.total_rows > turnlog::kMaxTableRows),
            "a table says when it was cut");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Cuts cuts(input.ConsumeIntegral<std::uint16_t>(), 64);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const auto nul = std::min(bytes.find('\0'), bytes.size());
    const std::string_view output = std::string_view(bytes).substr(0, nul);
    const std::string_view answer = std::string_view(bytes).substr(std::min(nul + 1, bytes.size()));

    const auto lines = output_lines(output, nullptr);
    require(output_lines(output, &cuts) == lines, "output lines do not depend on the reads");
    for (const auto& line : lines)
        require(is_valid_utf8(line) && line.find('\n') == std::string::npos,
                "an output line is valid UTF-8 without line feeds");
    for (const auto& note : runtime::engine_notes(lines))
        require(vorlane::core::trim_white_space(note) == note && count_chars(note) <= 403,
                "a note is trimmed and cut");

    auto result = vorlane::core::parse_json_strict(
        answer, [](std::span<const std::string>, std::string_view) { return false; });
    if (!result)
        return 0;
    const std::string text = runtime::content_text(*result);
    std::optional<nlohmann::json> structured;
    if (auto found = result->find("structuredContent"); found != result->end())
        structured = *found;
    if (structured)
        if (auto table = turnlog::rows_to_table(*structured))
            check_table(*table);

    const auto shown = vorlane::core::truncate_chars(text, runtime::kDisplayTextLimit);
    require(is_valid_utf8(shown) && count_chars(shown) <= runtime::kDisplayTextLimit + 3,
            "the operator's text is valid UTF-8 and cut");
    const auto content = runtime::model_content(text, structured);
    require(is_valid_utf8(content), "the model's content is valid UTF-8");
    if (!vorlane::core::is_blank(text) && count_chars(text) <= runtime::kModelTextLimit)
        require(content == text, "a text within the limit reaches the model whole");
    return 0;
}
