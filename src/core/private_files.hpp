#pragma once

#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlane::core {

// File helpers for what the program keeps in the user's folders: folders it creates are private
// to the user (0700), files it writes are 0600. Files it reads or appends to must be regular
// files (a symbolic link to one is followed) and are opened without blocking, so a FIFO or a
// device in their place is refused at once instead of hanging the program or feeding it for ever.
// None of them throws.

// Why a file was refused, besides the system's own errors.
enum class FileRefusal {
    NotRegular = 1,  // a FIFO, a device or a socket (a folder gets the system's EISDIR)
    TooLarge,        // larger than the reader reads
};

const std::error_category& file_refusal_category();
std::error_code make_error_code(FileRefusal refusal);

// The failure as messages word it: the system's text with " (os error N)" for a system error,
// else the refusal's own words ("not a regular file", "larger than the program reads").
std::string file_error_text(std::error_code error);

// Creates `folder` and every missing ancestor, each new one with mode 0700; existing folders are
// left as they are. Returns the first failure, or an empty code when the folder exists afterwards.
std::error_code create_private_folders(const std::filesystem::path& folder);

// The size of the file at `path`, or nothing when it cannot be read (as when it does not exist).
std::optional<std::uintmax_t> file_size_of(const std::filesystem::path& path);

inline constexpr std::uintmax_t kNoSizeLimit = std::numeric_limits<std::uintmax_t>::max();

// The whole content of the regular file at `path`, or the failure of opening or reading it;
// TooLarge, without reading it, when it holds more than `max_bytes`.
Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path,
                                                     std::uintmax_t max_bytes = kNoSizeLimit);

// The last bytes of the regular file at `path`: at most `max_bytes` of them, starting at the
// beginning of a line (a line cut by the window is left out), or the failure of opening or
// reading it.
Result<std::string, std::error_code> read_file_tail(const std::filesystem::path& path,
                                                    std::uintmax_t max_bytes);

// Opens `path` for appending (creating it with mode 0600), writes `line` and one line feed in a
// single write, and closes it. When the file does not end with a line feed (a line cut short by
// a crash), a line feed goes first, so the new line never joins the cut one. Returns the failure
// of the open or the write; a file that is not a regular file is refused untouched.
std::error_code append_line(const std::filesystem::path& path, std::string_view line);

}  // namespace vorlane::core

template <>
struct std::is_error_code_enum<vorlane::core::FileRefusal> : std::true_type {};
