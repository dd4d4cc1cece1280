#pragma once

#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlane::core {

// File helpers for what the program keeps in the user's folders: folders it creates are private
// to the user (0700), files it writes are 0600. None of them throws.

// Creates `folder` and every missing ancestor, each new one with mode 0700; existing folders are
// left as they are. Returns the first failure, or an empty code when the folder exists afterwards.
std::error_code create_private_folders(const std::filesystem::path& folder);

// The size of the file at `path`, or nothing when it cannot be read (as when it does not exist).
std::optional<std::uintmax_t> file_size_of(const std::filesystem::path& path);

// The whole content of the file at `path`, or the failure of opening or reading it.
Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path);

// Opens `path` for appending (creating it with mode 0600), writes `line` and one line feed in a
// single write, and closes it. Returns the failure of the open or the write.
std::error_code append_line(const std::filesystem::path& path, std::string_view line);

}  // namespace vorlane::core
