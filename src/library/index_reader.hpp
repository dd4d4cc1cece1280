#pragma once

// The query library's index file: the build id and the entries, each record written as an
// object or as an array of its values in field order. Strict: a wrong type anywhere, a null, a
// key given twice in a record, or text around the value refuses the whole text.

#include "base/result.hpp"
#include "library/library_service.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vorlane::library {

struct RawIndex {
    std::string build_id;
    std::vector<LibraryEntry> entries;  // in file order, only those whose id passes the rule
};

// The index, or "The query library index could not be read: {}" with the JSON reader's
// description (records named "struct RawIndex" and "struct LibraryEntry").
Result<RawIndex, std::string> parse_library_index(std::string_view text);

}  // namespace vorlane::library
