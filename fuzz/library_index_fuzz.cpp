// The query library's index as downloaded, and the entry id rule on any text.
//
// Invariants: the index either reads or fails with the reader's own sentence saying where; every
// entry it keeps has an id that passes the rule; no id that passes can name a file outside the
// cache folder.

#include <string>

#include "library/entry_id.hpp"
#include "library/index_reader.hpp"
#include "support/fuzz_support.hpp"

namespace {

using namespace vorlane::library;
using vorlane::fuzz::require;

// The cache file of an id that passed the rule: a plain name in the cache folder.
void check_file_name(std::string_view id) {
    const std::string name = document_file_name(id);
    require(name.size() > 3 && name.ends_with(".md"), "a cache file name ends in .md");
    const auto stem = std::string_view(name).substr(0, name.size() - 3);
    require(
        stem.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") == std::string_view::npos,
        "a cache file name holds no separator, dot or control byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = vorlane::fuzz::as_text(data, size);
    if (is_library_entry_id(text))
        check_file_name(text);

    auto index = parse_library_index(text);
    if (!index) {
        require(index.error().starts_with("The query library index could not be read: ") &&
                    index.error().find(" at line ") != std::string::npos,
                "an unreadable index says where");
        return 0;
    }
    for (const auto& entry : index->entries) {
        require(is_library_entry_id(entry.id), "every entry kept has a valid id");
        check_file_name(entry.id);
    }
    return 0;
}
