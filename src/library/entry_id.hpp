#pragma once

// Query library entry ids: 2 to 4 segments joined by "/", each of a-z, 0-9, '-' and '_'.

#include <string>
#include <string_view>

namespace vorlane::library {

// 1 to 200 bytes; 2, 3 or 4 non-empty segments of lower-case ASCII letters, digits, '-', '_'.
// No id that passes can leave the cache folder: it holds no '.', '\' or NUL, and no empty
// segment.
bool is_library_entry_id(std::string_view id);

// The cache file name of a valid id: its segments joined with "__", then ".md".
std::string document_file_name(std::string_view id);

}  // namespace vorlane::library
