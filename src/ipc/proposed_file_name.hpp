#pragma once

#include <string>
#include <string_view>

namespace vorlane::ipc {

// The file name the save dialog proposes for `suggested`: its last component, with both '/' and
// '\' as separators and a trailing separator ignored; "export" when there is none, or it is
// ".", ".." or a bare drive such as "C:".
std::string proposed_file_name(std::string_view suggested);

}  // namespace vorlane::ipc
