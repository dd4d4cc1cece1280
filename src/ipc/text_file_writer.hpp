#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vorlane::ipc {

// Replaces the file at `path` with `contents`: writes a temporary file (mode 0600) in the same
// folder, flushes it to the disk and renames it over `path`, so a failure leaves the old file
// as it was. Fails with the system's error text ("message (os error N)").
Result<void, std::string> replace_file_contents(const std::string& path, std::string_view contents);

// The file name the save dialog proposes for `suggested`: its last component, with both '/' and
// '\' as separators and a trailing separator ignored; "export" when there is none, or it is
// ".", ".." or a bare drive such as "C:".
std::string proposed_file_name(std::string_view suggested);

}  // namespace vorlane::ipc
