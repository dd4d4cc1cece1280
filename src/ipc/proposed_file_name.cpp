/*
 * Cuts a suggested path down to one file name by text alone, without consulting the file system.
 */
#include "ipc/proposed_file_name.hpp"

namespace vorlane::ipc {

std::string proposed_file_name(std::string_view suggested) {
    // Done before the search: "out/run.csv//" gives "run.csv", not an empty name, while "//"
    // shrinks to nothing and becomes "export".
    while (!suggested.empty() && (suggested.back() == '/' || suggested.back() == '\\'))
        suggested.remove_suffix(1);
    const auto separator = suggested.find_last_of("/\\");
    std::string_view last =
        separator == std::string_view::npos ? suggested : suggested.substr(separator + 1);
    const bool bare_drive =
        last.size() == 2 && last[1] == ':' &&
        ((last[0] >= 'A' && last[0] <= 'Z') || (last[0] >= 'a' && last[0] <= 'z'));
    if (last.empty() || last == "." || last == ".." || bare_drive)
        return "export";
    return std::string(last);
}

}  // namespace vorlane::ipc
