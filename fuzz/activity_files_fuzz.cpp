// The activity view's files with any contents: the same bytes as the history file and as an
// audit file, read as the activity command reads them. The last byte of the input sets the
// number of entries asked for.
//
// Invariants: neither list is longer than asked; every history entry is one the history writer
// could have written and reads back the same from its own line.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "core/activity.hpp"
#include "core/history.hpp"
#include "core/text.hpp"
#include "support/fuzz_support.hpp"
#include "support/scratch_folder.hpp"

using namespace vorlane::core;
using vorlane::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vorlane::fuzz::ScratchFolder folder;
    FuzzedDataProvider input(data, size);
    const auto limit = activity_limit(input.ConsumeIntegral<std::uint8_t>());
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const auto history = folder.write("history.jsonl", bytes);
    folder.write("audit/20250101.log", bytes);

    const auto list = collect_activity(folder.path() / "audit", history, limit);
    require(list.operator_entries.size() <= limit && list.agent_entries.size() <= limit,
            "no list is longer than asked");
    for (const auto& entry : list.operator_entries) {
        const auto line = history_entry_json(entry).dump();
        const auto again = parse_history_line(line);
        require(again.has_value() && *again == entry, "a history entry reads back the same");
    }
    for (const auto& entry : list.agent_entries)
        require(is_valid_utf8(entry.timestamp) && is_valid_utf8(entry.tool),
                "an audit record's texts are valid UTF-8");
    return 0;
}
