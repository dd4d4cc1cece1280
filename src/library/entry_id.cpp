/*
 * Checks entry ids and turns them into flat file names. document_file_name checks nothing itself,
 * so is_library_entry_id has to accept the id beforehand.
 */
#include "library/entry_id.hpp"

namespace vorlane::library {
namespace {

bool segment_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool is_library_entry_id(std::string_view id) {
    if (id.empty() || id.size() > 200)
        return false;
    // Slashes separate segments, so the count starts at one: "a/b" ends at 2 and passes, "a" stays
    // at 1 and fails.
    std::size_t segments = 1;
    std::size_t segment_length = 0;
    for (char c : id) {
        if (c == '/') {
            if (segment_length == 0)
                return false;
            ++segments;
            segment_length = 0;
        } else if (segment_char(c)) {
            ++segment_length;
        } else {
            return false;
        }
    }
    // The length test here catches a trailing slash, as in "a/b/".
    return segment_length > 0 && segments >= 2 && segments <= 4;
}

std::string document_file_name(std::string_view id) {
    std::string name;
    for (char c : id) {
        if (c == '/')
            name += "__";
        else
            name += c;
    }
    return name + ".md";
}

}  // namespace vorlane::library
