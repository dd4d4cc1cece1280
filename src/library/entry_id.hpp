#pragma once

// Query library entry ids: 2 to 4 segments joined by "/", each of a-z, 0-9, '-' and '_'.

#include <string>
#include <string_view>

namespace vorlane::library {

// 1 to 200 bytes; 2, 3 or 4 non-empty segments of lower-case ASCII letters, digits, '-', '_'.
// No id that passes can leave the cache folder: it holds no '.', '\' or NUL, and no empty
// segment.
bool is_library_entry_id(std::string_view id);

// The id as messages show it: tab, carriage return and line feed as \t, \r, \n; a backslash
// before ', " and \; other characters from U+0020 to U+007E as they are; every other character as
// \u{hex} (lower case, no leading zeros). Bytes that are not valid UTF-8 show as \u{fffd}.
std::string escape_entry_id(std::string_view id);

// The cache file name of a valid id: its segments joined with "__", then ".md".
std::string document_file_name(std::string_view id);

}  // namespace vorlane::library
